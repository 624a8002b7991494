#pragma once

#include "components/PrintSurface.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <memory>

class QPrinter;

namespace tabwell::platform {
class FileReplacement;
}

namespace tabwell::components::ui {

// List printing on a QPrinter, in printer pixels: the page is the printable area, a text's y is the top of
// its cell (drawn with its baseline at y + ascent), and the font's height is its pixel size at the printer's
// vertical resolution (point size x resolution / 72), without the leading QFontMetrics::height() adds.
//
// A printer that writes a PDF file writes it to a temporary file beside it; Commit puts it in place after a
// print that ran to its end. An aborted or failed print leaves the file that was there before untouched.
class ListPrintPainter : public PrintSurface
{
public:
    explicit ListPrintPainter(QPrinter& printer);
    ~ListPrintPainter() override;

    void BeginDoc(const std::string& title) override;
    void NewPage() override;
    void EndDoc() override;
    void AbortDoc() override;
    bool Printing() const override { return m_painter.isActive(); }
    int PageNumber() const override { return m_page; }
    int PageWidth() const override;
    int PageHeight() const override;
    int VerticalResolution() const override;
    void SetFont(const PrintFont& font) override;
    int FontHeight() const override { return m_height; }
    void SetBold(bool bold) override;
    int TextWidth(const std::string& text) override;
    void TextOut(int x, int y, const std::string& text) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;

    // After EndDoc of a finished print: the PDF file takes its place. Nothing for a system printer.
    void Commit();
    // Off: a PDF file is written where the printer says, with no temporary file (a print preview's printer,
    // whose engine must stay as it is).
    void SetFileHandling(bool on) { m_fileHandling = on; }
    // Whether the document went to the end (EndDoc, not AbortDoc) and is waiting for Commit.
    bool Ended() const { return m_ended; }

    // The pixel height of a font of pointSize points at resolution pixels per inch.
    static int PixelHeight(double pointSize, int resolution);

private:
    void ApplyFont();

    QPrinter& m_printer;
    QPainter m_painter;
    QFont m_font;
    // The metrics of m_font on the printer, made once per font change rather than per text.
    std::unique_ptr<QFontMetrics> m_metrics;
    int m_height = 0;
    int m_ascent = 0;
    int m_page = 0;
    bool m_ended = false;
    bool m_fileHandling = true;
    std::unique_ptr<platform::FileReplacement> m_file;
    QString m_outputFile;
};

} // namespace tabwell::components::ui
