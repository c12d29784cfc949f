#include "WmfToSvg.h"

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

namespace {

// libwmf looks for its fonts in a folder compiled into it and falls back to this one; without it, it fails on
// every metafile, whether it draws text or not.
constexpr const char *FallbackFont = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Owns one libwmf API instance; libwmf frees everything it allocated when the instance is destroyed.
struct WmfApi
{
    wmfAPI *api = nullptr;
    ~WmfApi()
    {
        if (api) wmf_api_destroy(api);
    }
};

WmfBox boxOf(const wmfD_Rect &rect)
{
    return {rect.TL.x, rect.TL.y, rect.BR.x, rect.BR.y};
}

// The length of a side in whole units; false when it has none that an unsigned number holds.
bool sideLength(double from, double to, unsigned int *length)
{
    const double side = to - from;
    if (!std::isfinite(side) || side < 1 || side > double(UINT_MAX)) return false;
    *length = unsigned(side);
    return true;
}

std::string play(const std::vector<unsigned char> &wmf)
{
    if (!WmfPlaceableHeaderIsSound(wmf)) return {};
    // libwmf reads from a buffer it may not own and never writes it, but takes a non-const pointer.
    std::vector<unsigned char> input(wmf);

    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_svg_function;
    WmfApi handle;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&handle.api, flags, &options) != wmf_E_None) return {};
    wmfAPI *api = handle.api;
    if (wmf_mem_open(api, input.data(), long(input.size())) != wmf_E_None) return {};
    wmfD_Rect bbox;
    if (wmf_scan(api, 0, &bbox) != wmf_E_None) {
        wmf_mem_close(api);
        return {};
    }
    unsigned int width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, 72, 72) != wmf_E_None || width == 0 || height == 0) {
        if (!WmfBoxSides(boxOf(bbox), &width, &height)) {
            wmf_mem_close(api);
            return {};
        }
    }

    wmf_svg_t *device = WMF_SVG_GetData(api);
    device->out = wmf_stream_create(api, nullptr); // into memory
    device->Description = const_cast<char *>("Horlan");
    device->bbox = bbox;
    device->width = width;
    device->height = height;
    device->flags |= WMF_SVG_INLINE_IMAGES;

    const wmf_error_t played = wmf_play(api, 0, &bbox);
    char *buffer = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api, device->out, &buffer, &length);
    std::string svg;
    if (played == wmf_E_None && buffer && length > 0) svg.assign(buffer, length);
    wmf_mem_close(api);
    return svg;
}

} // namespace

bool WmfPlaceableHeaderIsSound(const std::vector<unsigned char> &wmf)
{
    constexpr unsigned char placeableKey[] = {0xD7, 0xCD, 0xC6, 0x9A};
    if (wmf.size() < 4 || std::memcmp(wmf.data(), placeableKey, 4) != 0)
        return true;                   // none: nothing to scale
    if (wmf.size() < 22) return false; // cut short
    return (wmf[14] | wmf[15] << 8) != 0;
}

bool WmfBoxSides(const WmfBox &box, unsigned int *width, unsigned int *height)
{
    return sideLength(box.left, box.right, width) && sideLength(box.top, box.bottom, height);
}

std::string WmfToSvg(const std::vector<unsigned char> &wmf, std::string *setupFault)
{
    if (wmf.empty()) return {};
    std::string svg = play(wmf);
    struct stat font;
    if (svg.empty() && setupFault && ::stat(FallbackFont, &font) != 0)
        *setupFault = std::string("libwmf cannot start: its font ") + FallbackFont +
                      " is missing (install the package fonts-urw-base35)";
    return svg;
}
