/*
 * Wraps a librsvg handle read from SVG text, with the pixel size librsvg gives it at 96 dots per
 * inch. parse refuses text without a finite, positive size, so render can always divide by that
 * size. Each drawing owns its handle and releases it once, on destruction.
 */
#include "SvgDrawing.h"

#include <librsvg/rsvg.h>

#include <cmath>

namespace {

// Pixels per inch for sizes given in physical units; Qt's widgets count 96 too.
constexpr double Dpi = 96;

} // namespace

SvgDrawing::SvgDrawing(RsvgHandle *handle, double width, double height)
    : handle(handle), naturalWidth(width), naturalHeight(height)
{
}

SvgDrawing::~SvgDrawing()
{
    g_object_unref(handle);
}

std::unique_ptr<SvgDrawing> SvgDrawing::parse(std::string_view svg)
{
    GError *error = nullptr;
    RsvgHandle *handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.data()), svg.size(), &error);
    // The error's text is not kept; it is freed whether or not a handle was made.
    g_clear_error(&error);
    if (!handle) return nullptr;
    rsvg_handle_set_dpi(handle, Dpi);
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !std::isfinite(width) ||
        !std::isfinite(height) || width <= 0 || height <= 0) {
        g_object_unref(handle);
        return nullptr;
    }
    return std::unique_ptr<SvgDrawing>(new SvgDrawing(handle, width, height));
}

bool SvgDrawing::render(unsigned char *pixels, int width, int height, int stride) const
{
    if (width <= 0 || height <= 0) return false;
    cairo_surface_t *surface =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
    cairo_t *cairo = cairo_create(surface); // in an error state, not null, when the surface is
    // Maps the natural size onto the image: a 200 x 100 drawing rendered at 100 x 50 pixels is
    // drawn at half scale each way.
    cairo_scale(cairo, width / naturalWidth, height / naturalHeight);
    const RsvgRectangle viewport{0, 0, naturalWidth, naturalHeight};
    GError *error = nullptr;
    bool drawn = rsvg_handle_render_document(handle, cairo, &viewport, &error);
    g_clear_error(&error);
    drawn = drawn && cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    // Flushed before the surface goes, so all drawing has reached the caller's buffer, which the
    // surface never owns.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return drawn;
}
