#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tabwell::test {

// The text of a PDF file: pdftotext when it is there, else Ghostscript's text device; empty without either.
inline QString PdfText(const QString& pdf)
{
    QProcess process;
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty())
        process.start("pdftotext", {"-layout", pdf, "-"});
    else if (!QStandardPaths::findExecutable("gs").isEmpty())
        process.start("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-", pdf});
    else
        return {};
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).replace('\t', ' ');
}

} // namespace tabwell::test
