#include "app/uQtTranslation.h"

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

// The standard dialogs speak Hungarian: Qt's own texts are translated once the translation is loaded.
TEST(uQtTranslation, QtDialogTextsAreHungarian)
{
    QTranslator translator;
    ASSERT_TRUE(LoadQtTranslation(translator)) << "Qt's Hungarian translation (qt6-translations-l10n) is missing";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Keresés itt:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Mégse"));
    QCoreApplication::removeTranslator(&translator);
}
