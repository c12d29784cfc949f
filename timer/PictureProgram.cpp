// horlan-picture: draws one metafile for Horlan, in a process of its own, so that whatever the converter or
// the renderer does with a file (crash, endless loop, all the memory there is) ends here and not in the
// clock.
//   horlan-picture <file> <width> <height>
// The file's extension, in any letter case, says what it is ("wmf" or "emf"). The picture is drawn as large
// as fits in width x height pixels, its proportions kept. Standard output then holds one line
//   picture <natural width> <natural height> <pixel width> <pixel height>
// and the pixels: rows of 32-bit premultiplied ARGB in this machine's byte order, top to bottom, no gaps.
// A file that cannot be drawn gives the line "refused", or "setup-fault <text>" where the fault is this
// computer's (a missing font package), and exit status 1; wrong arguments give status 2.

#include "MetafileDrawing.h"
#include "PictureFit.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace {

// Larger than any screen; the pixels of such a box would need 1 GB.
constexpr int largestSide = 16384;

bool readSide(const char *text, int *side)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > largestSide) return false;
    *side = int(value);
    return true;
}

int refused(const std::string &setupFault = {})
{
    if (setupFault.empty())
        std::fputs("refused\n", stdout);
    else
        std::printf("setup-fault %s\n", setupFault.c_str());
    return 1;
}

int drawPicture(int argc, char *argv[])
{
    PixelSize box;
    if (argc != 4 || !readSide(argv[2], &box.width) || !readSide(argv[3], &box.height)) {
        std::fprintf(stderr, "usage: %s <file.wmf|file.emf> <width> <height>\n", argv[0]);
        return 2;
    }
    const std::string fileName = argv[1];
    const size_t dot = fileName.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (suffix != "wmf" && suffix != "emf") return refused();

    std::ifstream file(fileName, std::ios::binary);
    if (!file) return refused();
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (file.bad()) return refused();

    std::string setupFault;
    const std::unique_ptr<SvgDrawing> drawing =
        DrawMetafile(suffix == "emf" ? MetafileKind::Emf : MetafileKind::Wmf, bytes, &setupFault);
    if (!drawing) return refused(setupFault);
    const PixelSize size = FitPicture(drawing->width(), drawing->height(), box);
    std::vector<std::uint32_t> pixels(size_t(size.width) * size_t(size.height), 0);
    if (!drawing->render(reinterpret_cast<unsigned char *>(pixels.data()), size.width, size.height,
                         size.width * 4))
        return refused();

    std::printf("picture %.17g %.17g %d %d\n", drawing->width(), drawing->height(), size.width, size.height);
    const bool written = std::fwrite(pixels.data(), sizeof pixels[0], pixels.size(), stdout) == pixels.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        return drawPicture(argc, argv);
    } catch (const std::bad_alloc &) {
        return refused(); // more than the memory limit Horlan gives
    }
}
