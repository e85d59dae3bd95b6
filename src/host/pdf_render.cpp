/*
 * Turns laid-out pages into the bytes of a PDF in memory, and finds the font and paper they need.
 * Cairo, pango, GObject and libpaper are opened at run time, so their headers serve here for types
 * and constants, and a missing library becomes an error text instead of a program that will not
 * start. Drawing() and Paper() keep the bound calls, or the reason for failure, for the whole run.
 * PdfPrinter checks the font and the paper when a job begins and calls RenderPdf when it ends;
 * RenderPdf itself checks the libraries but not the font.
 */
#include "host/pdf_render.h"

#include <cairo/cairo-pdf.h>
#include <dlfcn.h>
#include <pango/pangocairo.h>
#include <paper.h>
#include <strings.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "text/cp437.h"

namespace host {

namespace {

constexpr char kCannotWrite[] = "cannot write a PDF: ";

// F is deduced from the field passed in, whose type comes from the library's header. The cast
// checks nothing, so the name in the string must be that of the function the field was declared
// from. A missing symbol leaves the field null.
template <class F>
bool Bind(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(handle, name));
  return function != nullptr;
}

// A library the drawing needs, by the name the loader knows it under and
// the name of the Debian package that installs it.
struct NeededLibrary {
  const char* soname;
  const char* package;
};

// Opens one library; null, with `error` naming its package, when it is not
// there.
void* OpenLibrary(const NeededLibrary& library, std::string& error) {
  // RTLD_NOW resolves the library's functions here, so an incomplete one fails at this call and
  // not in the middle of a drawing. The handle is not closed, because the bound pointers must stay
  // valid for the run.
  void* handle = ::dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = std::string(kCannotWrite) + library.package + " is not installed";
  return handle;
}

// The drawing calls, from cairo, pango, pango's cairo glue and GObject.
// Loaded once, on the first PDF; they stay for the rest of the run.
struct DrawingLibrary {
  decltype(&cairo_pdf_surface_create_for_stream) PdfSurfaceCreateForStream = nullptr;
  // Null with an older cairo, which does not count as a failure to load; test it before calling.
  decltype(&cairo_pdf_surface_set_metadata) PdfSurfaceSetMetadata = nullptr;  // cairo 1.16 on; optional
  decltype(&cairo_surface_status) SurfaceStatus = nullptr;
  decltype(&cairo_surface_finish) SurfaceFinish = nullptr;
  decltype(&cairo_surface_destroy) SurfaceDestroy = nullptr;
  decltype(&cairo_create) Create = nullptr;
  decltype(&cairo_destroy) Destroy = nullptr;
  decltype(&cairo_status) Status = nullptr;
  decltype(&cairo_status_to_string) StatusToString = nullptr;
  decltype(&cairo_move_to) MoveTo = nullptr;
  decltype(&cairo_set_source_rgb) SetSourceRgb = nullptr;
  decltype(&cairo_show_page) ShowPage = nullptr;
  decltype(&g_object_unref) ObjectUnref = nullptr;
  decltype(&pango_font_description_from_string) FontDescriptionFromString = nullptr;
  decltype(&pango_font_description_set_absolute_size) FontDescriptionSetAbsoluteSize = nullptr;
  decltype(&pango_font_description_get_family) FontDescriptionGetFamily = nullptr;
  decltype(&pango_font_description_free) FontDescriptionFree = nullptr;
  decltype(&pango_font_map_create_context) FontMapCreateContext = nullptr;
  decltype(&pango_context_load_font) ContextLoadFont = nullptr;
  decltype(&pango_context_set_round_glyph_positions) ContextSetRoundGlyphPositions = nullptr;  // optional
  decltype(&pango_font_describe) FontDescribe = nullptr;
  decltype(&pango_layout_get_context) LayoutGetContext = nullptr;
  decltype(&pango_layout_context_changed) LayoutContextChanged = nullptr;
  decltype(&pango_layout_set_font_description) LayoutSetFontDescription = nullptr;
  decltype(&pango_layout_set_text) LayoutSetText = nullptr;
  decltype(&pango_layout_get_extents) LayoutGetExtents = nullptr;
  decltype(&pango_layout_get_line_readonly) LayoutGetLineReadonly = nullptr;
  decltype(&pango_cairo_font_map_get_default) CairoFontMapGetDefault = nullptr;
  decltype(&pango_cairo_create_layout) CairoCreateLayout = nullptr;
  decltype(&pango_cairo_show_layout_line) CairoShowLayoutLine = nullptr;
  bool loaded = false;  // every call above but the optional ones is bound
  std::string error;    // why it could not be loaded
};

// The static is filled by the first call and a failed load is kept as well, so a library installed
// later is found only after a restart. Check loaded before using the required calls.
const DrawingLibrary& Drawing() {
  static const DrawingLibrary library = [] {
    DrawingLibrary l;
    // Pango's cairo glue first: it brings the other three with it, and its
    // package is the one to name when the whole set is missing.
    void* pangocairo = OpenLibrary({"libpangocairo-1.0.so.0", "libpangocairo-1.0-0"}, l.error);
    // Each library is opened only if the one before it was, so the error names the first that is
    // missing.
    void* cairo = pangocairo ? OpenLibrary({"libcairo.so.2", "libcairo2"}, l.error) : nullptr;
    void* pango = cairo ? OpenLibrary({"libpango-1.0.so.0", "libpango-1.0-0"}, l.error) : nullptr;
    void* gobject = pango ? OpenLibrary({"libgobject-2.0.so.0", "libglib2.0-0"}, l.error) : nullptr;
    // Null when any of the four could not be opened; l then carries the error and loaded is still
    // false.
    if (gobject == nullptr) return l;
    // The results of these two are ignored on purpose: the pointer stays null and RenderPdf skips
    // the call.
    Bind(cairo, "cairo_pdf_surface_set_metadata", l.PdfSurfaceSetMetadata);
    Bind(pango, "pango_context_set_round_glyph_positions", l.ContextSetRoundGlyphPositions);
    // The chain stops at the first missing symbol and leaves the later fields null, so one missing
    // call rejects the whole set.
    const bool cairo_bound =
        Bind(cairo, "cairo_pdf_surface_create_for_stream", l.PdfSurfaceCreateForStream) &&
        Bind(cairo, "cairo_surface_status", l.SurfaceStatus) &&
        Bind(cairo, "cairo_surface_finish", l.SurfaceFinish) &&
        Bind(cairo, "cairo_surface_destroy", l.SurfaceDestroy) && Bind(cairo, "cairo_create", l.Create) &&
        Bind(cairo, "cairo_destroy", l.Destroy) && Bind(cairo, "cairo_status", l.Status) &&
        Bind(cairo, "cairo_status_to_string", l.StatusToString) && Bind(cairo, "cairo_move_to", l.MoveTo) &&
        Bind(cairo, "cairo_set_source_rgb", l.SetSourceRgb) && Bind(cairo, "cairo_show_page", l.ShowPage);
    const bool pango_bound =
        Bind(gobject, "g_object_unref", l.ObjectUnref) &&
        Bind(pango, "pango_font_description_from_string", l.FontDescriptionFromString) &&
        Bind(pango, "pango_font_description_set_absolute_size", l.FontDescriptionSetAbsoluteSize) &&
        Bind(pango, "pango_font_description_get_family", l.FontDescriptionGetFamily) &&
        Bind(pango, "pango_font_description_free", l.FontDescriptionFree) &&
        Bind(pango, "pango_font_map_create_context", l.FontMapCreateContext) &&
        Bind(pango, "pango_context_load_font", l.ContextLoadFont) &&
        Bind(pango, "pango_font_describe", l.FontDescribe) &&
        Bind(pango, "pango_layout_get_context", l.LayoutGetContext) &&
        Bind(pango, "pango_layout_context_changed", l.LayoutContextChanged) &&
        Bind(pango, "pango_layout_set_font_description", l.LayoutSetFontDescription) &&
        Bind(pango, "pango_layout_set_text", l.LayoutSetText) &&
        Bind(pango, "pango_layout_get_extents", l.LayoutGetExtents) &&
        Bind(pango, "pango_layout_get_line_readonly", l.LayoutGetLineReadonly) &&
        Bind(pangocairo, "pango_cairo_font_map_get_default", l.CairoFontMapGetDefault) &&
        Bind(pangocairo, "pango_cairo_create_layout", l.CairoCreateLayout) &&
        Bind(pangocairo, "pango_cairo_show_layout_line", l.CairoShowLayoutLine);
    // A fresh object is returned, so that no half-bound set of calls is kept beside the error.
    if (!cairo_bound) return DrawingLibrary{.error = std::string(kCannotWrite) + "libcairo2 is too old"};
    if (!pango_bound) return DrawingLibrary{.error = std::string(kCannotWrite) + "libpango-1.0-0 is too old"};
    l.loaded = true;
    return l;
  }();
  return library;
}

// The paper calls of libpaper, initialised once and kept for the run.
struct PaperLibrary {
  decltype(&systempapername) SystemPaperName = nullptr;
  decltype(&defaultpapername) DefaultPaperName = nullptr;
  decltype(&paperinfo) PaperInfo = nullptr;
  decltype(&papername) PaperName = nullptr;
  decltype(&paperpswidth) PaperPsWidth = nullptr;
  decltype(&paperpsheight) PaperPsHeight = nullptr;
  bool loaded = false;  // every call above is bound
  std::string error;    // why it could not be loaded
};

// Works as Drawing() does: one attempt for the run, with its failure remembered.
const PaperLibrary& Paper() {
  static const PaperLibrary library = [] {
    PaperLibrary l;
    // The library of Debian 12 (libpaper1), or its successor, which keeps
    // these calls.
    void* handle = ::dlopen("libpaper.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) handle = ::dlopen("libpaper.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      l.error = std::string(kCannotWrite) + "libpaper1 is not installed";
      return l;
    }
    // Needed once, so it is bound to a local and not kept in the struct.
    decltype(&paperinit) init = nullptr;
    const bool bound =
        Bind(handle, "paperinit", init) && Bind(handle, "systempapername", l.SystemPaperName) &&
        Bind(handle, "defaultpapername", l.DefaultPaperName) && Bind(handle, "paperinfo", l.PaperInfo) &&
        Bind(handle, "papername", l.PaperName) && Bind(handle, "paperpswidth", l.PaperPsWidth) &&
        Bind(handle, "paperpsheight", l.PaperPsHeight);
    if (!bound) return PaperLibrary{.error = std::string(kCannotWrite) + "libpaper1 lacks the paper calls"};
    // libpaper wants this before its other calls, so it runs before the table is handed out.
    init();
    l.loaded = true;
    return l;
  }();
  return library;
}

// `text` as valid UTF-8: a byte that is not part of a character becomes
// U+FFFD, a control character a space.
std::string ValidUtf8(std::string_view text) {
  // Where decoding fails, one byte is dropped and decoding resumes at the next, so a stray 0xFF
  // between "a" and "b" costs only itself and both letters survive. A zero byte becomes a space,
  // so the result can go through c_str() without being cut short.
  std::string valid;
  while (!text.empty()) {
    const text::Utf8Step step = text::DecodeUtf8(text);
    if (step.status != text::Utf8Step::Status::Ok) {
      text::AppendUtf8(valid, U'\uFFFD');
      text.remove_prefix(1);
      continue;
    }
    text::AppendUtf8(valid, step.ch < 0x20 || step.ch == 0x7F ? U' ' : step.ch);
    text.remove_prefix(step.length);
  }
  return valid;
}

// Keeps what cairo writes of the PDF.
cairo_status_t AppendPdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  // Cairo is C code and an exception must not pass through it. The status returned instead puts
  // the surface in error, which RenderPdf reads at the end.
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

// Owners of the drawing objects, released through the loaded calls.
struct SurfaceRelease {
  void operator()(cairo_surface_t* s) const { Drawing().SurfaceDestroy(s); }
};
struct ContextRelease {
  void operator()(cairo_t* c) const { Drawing().Destroy(c); }
};
// Takes void* so that one type can release the context, the font and the layout, which are all
// GObjects.
struct ObjectRelease {
  void operator()(void* o) const { Drawing().ObjectUnref(o); }
};
// A font description is not a GObject and has its own call to free it.
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* d) const { Drawing().FontDescriptionFree(d); }
};
using FontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;

// True for an empty line as well as for one of spaces only.
bool BlankLine(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

}  // namespace

bool PdfDrawingAvailable(std::string& error) {
  const DrawingLibrary& d = Drawing();
  if (!d.loaded) {
    error = d.error;
    return false;
  }
  // Fontconfig puts another font in the place of one that is not there;
  // the font loaded tells which it was.
  const FontDescription wanted(d.FontDescriptionFromString(kPdfFontFamily));
  // The default font map belongs to pango and is not released here; the context made from it is a
  // new reference and is.
  const std::unique_ptr<PangoContext, ObjectRelease> context(
      d.FontMapCreateContext(d.CairoFontMapGetDefault()));
  const std::unique_ptr<PangoFont, ObjectRelease> font(d.ContextLoadFont(context.get(), wanted.get()));
  const FontDescription loaded(font ? d.FontDescribe(font.get()) : nullptr);
  // The family name belongs to the description, so it is used only while loaded lives. A font that
  // could not be loaded gives null here and is reported like a missing one.
  const char* family = loaded ? d.FontDescriptionGetFamily(loaded.get()) : nullptr;
  if (family == nullptr || ::strcasecmp(family, kPdfFontFamily) != 0) {
    error =
        std::string(kCannotWrite) + "the font " + kPdfFontFamily + " (fonts-dejavu-core) is not installed";
    return false;
  }
  return true;
}

// On failure paper keeps its former values and only error is set.
bool SystemPaperSize(PaperSize& paper, std::string& error) {
  const PaperLibrary& p = Paper();
  if (!p.loaded) {
    error = p.error;
    return false;
  }
  // The system name is allocated for the caller and freed here; the default name is the library's
  // own and must not be. The owner lives to the end of the function because name may point into
  // it.
  const std::unique_ptr<char, decltype(&std::free)> system_name(p.SystemPaperName(), &std::free);
  const char* name = system_name ? system_name.get() : p.DefaultPaperName();
  const struct paper* info = name != nullptr ? p.PaperInfo(name) : nullptr;
  if (info == nullptr) {
    // The name comes from the user's settings and may hold any bytes, so it is made valid before
    // it enters the message.
    error = std::string(kCannotWrite) + "the paper size \"" + ValidUtf8(name ? name : "") +
            "\" (PAPERSIZE, PAPERCONF or /etc/papersize) is unknown";
    return false;
  }
  paper.name = p.PaperName(info);
  // libpaper answers in PostScript points, the unit of PaperSize and of cairo's PDF surface, so
  // nothing is converted; A4 is about 595 by 842.
  paper.width = p.PaperPsWidth(info);
  paper.height = p.PaperPsHeight(info);
  return true;
}

// A failure leaves pdf empty, which PdfPrinter::EndJob takes as not yet drawn; once it is filled,
// another EndJob writes it without drawing again.
bool RenderPdf(const std::vector<PrintedPage>& pages, const PaperSize& paper, std::string_view title,
               std::string& pdf, std::string& error) {
  pdf.clear();
  const DrawingLibrary& d = Drawing();
  if (!d.loaded) {
    error = d.error;
    return false;
  }
  // Declared outside the block because the surface writes into it until it is finished, so it must
  // outlive the surface.
  std::string bytes;
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  {
    // Cairo returns an object even when it fails, one that carries the error and ignores later
    // calls. That is why nothing is checked until the status is read after the last page.
    const std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(
        d.PdfSurfaceCreateForStream(AppendPdfBytes, &bytes, paper.width, paper.height));
    if (d.PdfSurfaceSetMetadata != nullptr) {
      d.PdfSurfaceSetMetadata(surface.get(), CAIRO_PDF_METADATA_TITLE, ValidUtf8(title).c_str());
      d.PdfSurfaceSetMetadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "rollkit");
    }
    const std::unique_ptr<cairo_t, ContextRelease> cr(d.Create(surface.get()));
    const std::unique_ptr<PangoLayout, ObjectRelease> layout(d.CairoCreateLayout(cr.get()));
    // Glyphs at their exact advances, not rounded to whole points, so that
    // the columns of every line stand where the grid puts them.
    if (d.ContextSetRoundGlyphPositions != nullptr) {
      d.ContextSetRoundGlyphPositions(d.LayoutGetContext(layout.get()), FALSE);
      // The layout does not notice changes to its context by itself and must be told to lay out
      // anew.
      d.LayoutContextChanged(layout.get());
    }
    const PageGrid grid = FitGrid(paper, WidestLine(pages), LongestPage(pages));

    // The font's advance, measured at 100 points over ten characters, gives
    // the size at which one character takes one column of the grid.
    const FontDescription font(d.FontDescriptionFromString(kPdfFontFamily));
    constexpr double kProbeSize = 100;
    constexpr char kProbe[] = "0000000000";
    d.FontDescriptionSetAbsoluteSize(font.get(), kProbeSize * PANGO_SCALE);
    d.LayoutSetFontDescription(layout.get(), font.get());
    d.LayoutSetText(layout.get(), kProbe, static_cast<int>(sizeof kProbe - 1));
    PangoRectangle logical{};
    d.LayoutGetExtents(layout.get(), nullptr, &logical);
    // A probe 600 points wide gives 600 / 10 / 100 = 0.6 points of advance for each point of size;
    // a 6.54-point column then needs a size of about 10.9. The "- 1" leaves out the terminating
    // zero of kProbe.
    const double advance_per_point =
        static_cast<double>(logical.width) / PANGO_SCALE / (sizeof kProbe - 1) / kProbeSize;
    // Guards the division below against a probe that measured no width.
    if (advance_per_point > 0) {
      d.FontDescriptionSetAbsoluteSize(font.get(), grid.column_width / advance_per_point * PANGO_SCALE);
      // The layout keeps a copy of the description, so the new size takes effect only when it is
      // set again.
      d.LayoutSetFontDescription(layout.get(), font.get());
    }

    d.SetSourceRgb(cr.get(), 0, 0, 0);
    for (const PrintedPage& page : pages) {
      for (std::size_t i = 0; i < page.size(); ++i) {
        // A skipped line still counts in i, so the lines below it keep their place.
        if (BlankLine(page[i])) continue;
        d.LayoutSetText(layout.get(), page[i].data(), static_cast<int>(page[i].size()));
        // Pango draws a layout line from its baseline, not its top. With the A4 grid above, the
        // first line's baseline is at 36 + 0.78 * 10.9, about 44.5 points down.
        d.MoveTo(cr.get(), grid.left, grid.Baseline(static_cast<int>(i)));
        d.CairoShowLayoutLine(cr.get(), d.LayoutGetLineReadonly(layout.get(), 0));
      }
      // Called for blank pages too, so that PDF pages match printed pages one for one.
      d.ShowPage(cr.get());
    }
    // The context's status tells of errors while drawing. Finishing then writes the rest of the
    // PDF and can fail in its own right, so the surface is asked afterwards, unless there is an
    // earlier error to report.
    status = d.Status(cr.get());
    d.SurfaceFinish(surface.get());
    if (status == CAIRO_STATUS_SUCCESS) status = d.SurfaceStatus(surface.get());
  }
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string(kCannotWrite) + d.StatusToString(status);
    return false;
  }
  pdf = std::move(bytes);
  return true;
}

}  // namespace host
