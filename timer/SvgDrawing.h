#pragma once
// SVG drawings through librsvg, which draws clip paths too (Qt's own SVG renderer leaves them out). This pair
// of files includes no Qt: the GLib headers that librsvg's pull in use names that Qt defines as keywords.

#include <memory>
#include <string_view>

typedef struct _RsvgHandle RsvgHandle;

class SvgDrawing
{
public:
    // The drawing of an SVG text; null when librsvg cannot read it or it gives no size in pixels.
    static std::unique_ptr<SvgDrawing> parse(std::string_view svg);
    ~SvgDrawing();
    SvgDrawing(const SvgDrawing &) = delete;
    SvgDrawing &operator=(const SvgDrawing &) = delete;

    double width() const { return naturalWidth; }
    double height() const { return naturalHeight; }

    // Draws the whole drawing stretched over an image of `width` x `height` pixels, each 32 bits of
    // premultiplied ARGB in the machine's byte order, rows `stride` bytes apart, over what the image holds.
    // False when nothing could be drawn.
    bool render(unsigned char *pixels, int width, int height, int stride) const;

private:
    SvgDrawing(RsvgHandle *handle, double width, double height);

    RsvgHandle *handle;
    double naturalWidth;
    double naturalHeight;
};
