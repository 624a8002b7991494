/*
 * Draws list pages with a QPainter on a QPrinter and sends file output through a FileReplacement.
 * BeginDoc points the printer at the temporary path; EndDoc, AbortDoc or the destructor gives it
 * back its own file name. After EndDoc the replacement is still pending, and Commit has to follow
 * before the painter is destroyed. Fonts can be set and measured outside a document too, since
 * ApplyFont takes the metrics from the printer and touches the painter only while it is active.
 */
#include "components/ui/ListPrintPainter.h"

#include "platform/Error.h"
#include "platform/FileReplacement.h"
#include "platform/Messages.h"

#include <QFontMetrics>
#include <QPrinter>

#include <cmath>

namespace tabwell::components::ui {

ListPrintPainter::ListPrintPainter(QPrinter& printer) : m_printer(printer) {}

// Covers a painter destroyed in the middle of a document: painting has to end while the printer
// still exists.
ListPrintPainter::~ListPrintPainter()
{
    if (m_painter.isActive())
        m_painter.end();
    if (!m_outputFile.isEmpty())
        m_printer.setOutputFileName(m_outputFile);
}

int ListPrintPainter::PixelHeight(double pointSize, int resolution)
{
    // 10 points at 600 pixels per inch are 10 * 600 / 72 = 83.33, rounded to 83.
    return static_cast<int>(std::lround(pointSize * resolution / 72.0));
}

void ListPrintPainter::BeginDoc(const std::string& title)
{
    m_printer.setDocName(QString::fromStdString(title));
    m_ended = false;
    m_file.reset();
    m_outputFile.clear();
    // Without an output file name, or with file handling off, m_file stays null and Commit does
    // nothing.
    if (m_fileHandling && !m_printer.outputFileName().isEmpty()) {
        m_outputFile = m_printer.outputFileName();
        m_file = std::make_unique<platform::FileReplacement>(m_outputFile.toStdString(),
                                                             platform::FileReplacement::Start::Empty);
        // Has to come before begin, which starts the output under the name set by then.
        m_printer.setOutputFileName(QString::fromStdString(m_file->TempPath()));
    }
    if (!m_painter.begin(&m_printer)) {
        // Taken before the cleanup below clears m_outputFile, as the error needs the name.
        const std::string target =
            m_outputFile.isEmpty() ? m_printer.printerName().toStdString() : m_outputFile.toStdString();
        m_file.reset();
        if (!m_outputFile.isEmpty()) {
            m_printer.setOutputFileName(m_outputFile);
            m_outputFile.clear();
        }
        throw IoError(platform::messages::CannotWriteTo(target), target);
    }
    m_page = 1;
    // A font set before BeginDoc has not reached the painter yet, which was inactive then.
    ApplyFont();
    m_painter.setPen(QPen(Qt::black, 1));
}

void ListPrintPainter::NewPage()
{
    if (!m_printer.newPage())
        throw IoError(platform::messages::CannotWriteTo(m_outputFile.toStdString()),
                      m_outputFile.toStdString());
    ++m_page;
}

void ListPrintPainter::EndDoc()
{
    // A second call, or one after AbortDoc, does nothing.
    if (!m_painter.isActive())
        return;
    const bool written = m_painter.end();
    m_ended = written;
    // Restored ahead of the throw, so the printer has its own name again after a failed end as
    // well.
    if (!m_outputFile.isEmpty())
        m_printer.setOutputFileName(m_outputFile);
    if (!written)
        throw IoError(platform::messages::CannotWriteTo(m_outputFile.toStdString()),
                      m_outputFile.toStdString());
}

void ListPrintPainter::AbortDoc()
{
    if (!m_painter.isActive())
        return;
    // A PDF writer cannot abort; its file is simply never put in place.
    m_printer.abort();
    if (m_painter.isActive())
        m_painter.end();
    m_ended = false;
    m_file.reset();
    if (!m_outputFile.isEmpty())
        m_printer.setOutputFileName(m_outputFile);
}

void ListPrintPainter::Commit()
{
    if (m_ended && m_file) {
        m_file->Commit();
        // With the replacement gone, a second Commit has no effect.
        m_file.reset();
    }
}

int ListPrintPainter::PageWidth() const
{
    return static_cast<int>(m_printer.pageRect(QPrinter::DevicePixel).width());
}

int ListPrintPainter::PageHeight() const
{
    return static_cast<int>(m_printer.pageRect(QPrinter::DevicePixel).height());
}

int ListPrintPainter::VerticalResolution() const
{
    return m_printer.logicalDpiY();
}

void ListPrintPainter::SetFont(const PrintFont& font)
{
    // A QFont made from a family name alone is not bold, so the flag is carried over.
    const bool bold = m_font.bold();
    m_font = QFont(QString::fromStdString(font.family));
    // At least 1, since QFont::setPixelSize does not accept 0 or less.
    m_height = std::max(1, PixelHeight(font.pointSize, VerticalResolution()));
    m_font.setPixelSize(m_height);
    m_font.setBold(bold);
    ApplyFont();
}

void ListPrintPainter::SetBold(bool bold)
{
    m_font.setBold(bold);
    ApplyFont();
}

void ListPrintPainter::ApplyFont()
{
    m_metrics = std::make_unique<QFontMetrics>(m_font, &m_printer);
    m_ascent = m_metrics->ascent();
    if (m_painter.isActive())
        m_painter.setFont(m_font);
}

int ListPrintPainter::TextWidth(const std::string& text)
{
    // Lets a text be measured before any font was set, with the default QFont.
    if (!m_metrics)
        ApplyFont();
    return m_metrics->horizontalAdvance(QString::fromStdString(text));
}

void ListPrintPainter::TextOut(int x, int y, const std::string& text)
{
    m_painter.drawText(x, y + m_ascent, QString::fromStdString(text));
}

void ListPrintPainter::DrawLine(int x1, int y1, int x2, int y2)
{
    m_painter.drawLine(x1, y1, x2, y2);
}

} // namespace tabwell::components::ui
