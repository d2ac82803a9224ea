#include "app/uQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

bool tQtHungarian::Install()
{
    // "qt_hu" gathers the catalogues of every Qt module.
    if (!m_qt.load(QStringLiteral("qt_hu"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QLocale::setDefault(QLocale(QLocale::Hungarian, QLocale::Hungary));
    return QCoreApplication::installTranslator(this);
}

QString tQtHungarian::translate(const char *context, const char *sourceText, const char *disambiguation,
                                int n) const
{
    QString text = m_qt.translate(context, sourceText, disambiguation, n);
    // Qt 6 asks for the file kinds ("Folder", "Drive", "%1 File") under a context of their own; the catalogue
    // still holds them under the file dialog's.
    if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
        text = m_qt.translate("QFileDialog", sourceText, nullptr, n);
    // The catalogue's Cancel is "Mégse"; the program's buttons say "Mégsem".
    if (text == QStringLiteral("Mégse"))
        return QStringLiteral("Mégsem");
    if (text == QStringLiteral("&Mégse"))
        return QStringLiteral("Még&sem");
    return text;
}
