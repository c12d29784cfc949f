#include "MetafileDrawing.h"

#include "EmfRecords.h"
#include "WmfToSvg.h"

#include <emf2svg.h>

#include <cstdlib>

namespace {

std::string emfToSvg(const std::vector<unsigned char> &emf)
{
    if (!EmfRecordsAreWhole(emf.data(), emf.size())) return {};
    // The records the converter reads are of their exact size, which lets a memory checker see a read past
    // them.
    std::vector<char> input = EmfRecordsForConverter(emf.data(), emf.size());
    // No namespace prefix: with one, the converter closes clip paths and definitions without it, which is
    // not well-formed XML.
    generatorOptions options{};
    options.emfplus = true;
    options.svgDelimiter = true;
    char *out = nullptr;
    size_t length = 0;
    const int ok = emf2svg(input.data(), input.size(), &out, &length, &options);
    std::string svg;
    if (ok && out) svg = EmfSvgWithPathClips(std::string(out, length));
    std::free(out);
    return svg;
}

} // namespace

std::unique_ptr<SvgDrawing> DrawMetafile(MetafileKind kind, const std::vector<unsigned char> &bytes,
                                         std::string *setupFault)
{
    const std::string svg = kind == MetafileKind::Emf ? emfToSvg(bytes) : WmfToSvg(bytes, setupFault);
    if (svg.empty()) return nullptr;
    return SvgDrawing::parse(svg);
}
