/*
 * Stores drawing calls page by page and plays them back on another surface. Font and bold changes
 * go both to the measuring surface and into the page, so that texts are measured and replayed in
 * the same style. A drawing call made before there is a page leaves no trace.
 */
#include "components/RecordedDocument.h"

namespace tabwell::components {

void RecordedDocument::BeginDoc(const std::string& title)
{
    m_title = title;
    // Starts with one empty page, so PageNumber() is 1 before any NewPage; pages of an earlier
    // recording are dropped.
    m_pages.assign(1, {});
    m_printing = true;
    m_complete = true;
}

void RecordedDocument::NewPage()
{
    m_pages.emplace_back();
}

void RecordedDocument::AbortDoc()
{
    m_printing = false;
    m_complete = false;
}

void RecordedDocument::SetFont(const PrintFont& font)
{
    m_font = font;
    m_measure.SetFont(font);
    if (!m_pages.empty())
        m_pages.back().push_back({Op::Kind::Font, 0, 0, 0, 0, {}});
}

void RecordedDocument::SetBold(bool bold)
{
    m_measure.SetBold(bold);
    if (!m_pages.empty())
        m_pages.back().push_back({Op::Kind::Bold, bold ? 1 : 0, 0, 0, 0, {}});
}

void RecordedDocument::TextOut(int x, int y, const std::string& text)
{
    if (!m_pages.empty())
        m_pages.back().push_back({Op::Kind::Text, x, y, 0, 0, text});
}

void RecordedDocument::DrawLine(int x1, int y1, int x2, int y2)
{
    if (!m_pages.empty())
        m_pages.back().push_back({Op::Kind::Line, x1, y1, x2, y2, {}});
}

void RecordedDocument::Replay(PrintSurface& target) const
{
    // A font set before the recording began left no op on a page, so it is handed over first.
    target.SetFont(m_font);
    target.BeginDoc(m_title);
    for (size_t page = 0; page < m_pages.size(); ++page) {
        // BeginDoc opens the first page itself: three recorded pages take two NewPage calls.
        if (page > 0)
            target.NewPage();
        for (const Op& op : m_pages[page]) {
            switch (op.kind) {
            case Op::Kind::Text:
                target.TextOut(op.a, op.b, op.text);
                break;
            case Op::Kind::Line:
                target.DrawLine(op.a, op.b, op.c, op.d);
                break;
            case Op::Kind::Bold:
                target.SetBold(op.a != 0);
                break;
            case Op::Kind::Font:
                target.SetFont(m_font);
                break;
            }
        }
    }
    target.EndDoc();
}

} // namespace tabwell::components
