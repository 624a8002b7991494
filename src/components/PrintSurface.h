#pragma once

#include <string>

namespace tabwell::components {

// The font a list is printed in: the grid's family and point size; the surface gives it its pixel height at
// the printer's vertical resolution.
struct PrintFont
{
    std::string family;
    double pointSize = 10.0;
};

// The printer as list printing sees it: a document of pages in printer pixels. Text is placed by the top of
// its cell; a line runs from one point to another. The desktop program draws with QPainter on a QPrinter,
// the tests record every call.
class PrintSurface
{
public:
    virtual ~PrintSurface() = default;

    virtual void BeginDoc(const std::string& title) = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void AbortDoc() = 0;
    // Between BeginDoc and EndDoc or AbortDoc.
    virtual bool Printing() const = 0;
    // 1 for the first page of the document.
    virtual int PageNumber() const = 0;

    // The printable area and the vertical resolution in pixels per inch.
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int VerticalResolution() const = 0;

    virtual void SetFont(const PrintFont& font) = 0;
    // The font's height in pixels as the printer gives it.
    virtual int FontHeight() const = 0;
    virtual void SetBold(bool bold) = 0;
    virtual int TextWidth(const std::string& text) = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
};

} // namespace tabwell::components
