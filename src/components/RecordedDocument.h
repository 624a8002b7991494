#pragma once

#include "components/PrintSurface.h"

#include <string>
#include <vector>

namespace tabwell::components {

// A document laid out once and drawn again as often as needed (a print preview repaints it for every
// zoom and page turn, and prints it from there). It measures through the printer it stands for, so the
// layout is that printer's, and keeps every page's drawing.
class RecordedDocument : public PrintSurface
{
public:
    explicit RecordedDocument(PrintSurface& measure) : m_measure(measure) {}

    void BeginDoc(const std::string& title) override;
    void NewPage() override;
    void EndDoc() override { m_printing = false; }
    void AbortDoc() override;
    bool Printing() const override { return m_printing; }
    int PageNumber() const override { return static_cast<int>(m_pages.size()); }
    int PageWidth() const override { return m_measure.PageWidth(); }
    int PageHeight() const override { return m_measure.PageHeight(); }
    int VerticalResolution() const override { return m_measure.VerticalResolution(); }
    void SetFont(const PrintFont& font) override;
    int FontHeight() const override { return m_measure.FontHeight(); }
    void SetBold(bool bold) override;
    int TextWidth(const std::string& text) override { return m_measure.TextWidth(text); }
    void TextOut(int x, int y, const std::string& text) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;

    const std::string& Title() const { return m_title; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // Whether the document was ended (not aborted) and has pages to draw.
    bool Complete() const { return m_complete; }
    // Draws the whole document on target, from BeginDoc to EndDoc.
    void Replay(PrintSurface& target) const;

private:
    struct Op
    {
        enum class Kind
        {
            Text,
            Line,
            Bold,
            Font,
        };
        Kind kind;
        int a = 0, b = 0, c = 0, d = 0;
        std::string text;
    };

    PrintSurface& m_measure;
    std::string m_title;
    PrintFont m_font;
    std::vector<std::vector<Op>> m_pages;
    bool m_printing = false;
    bool m_complete = true;
};

} // namespace tabwell::components
