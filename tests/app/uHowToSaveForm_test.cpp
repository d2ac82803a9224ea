/*
 * Tests AskHowToSave by giving it a verse from a private or a public store and driving the dialog
 * it opens through one queued ScriptedDialogs step. For each store kind, the step checks which
 * save buttons are visible, the info label wording and that SaveTextBtn is the default. It then
 * clicks one button, and the test compares the returned tSaveMode with the one that button should
 * give. Closing the window instead of clicking is checked separately and must give Cancel.
 */
#include "app/uHowToSaveForm.h"

#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A store with one song named "Dal" holding one empty verse. The Private flag alone decides which
// page of the dialog is shown; song and verse are pointers returned by the store's Add calls.
struct Song {
    tKotet store;
    tVers *song;
    tVersszak *verse;
    explicit Song(bool isPrivate)
    {
        store.Private = isPrivate;
        song = store.AddVers(std::make_unique<tVers>("Dal"));
        verse = song->AddVersszak(std::make_unique<tVersszak>());
    }
};

// The save buttons the operator can see in the dialog.
std::vector<std::string> VisibleChoices(QDialog &dialog)
{
    std::vector<std::string> names;
    // The names are checked in this fixed order, so the expected lists below must follow it too.
    // Every name must exist in the dialog, because the result of findChild is used without a
    // check.
    for (const char *name : {"PrivatSaveBtn", "SaveLocalBtn", "SavePublic", "SavePrivate", "SaveTextBtn", "CancelBtn"})
        if (dialog.findChild<QPushButton *>(name)->isVisible())
            names.push_back(name);
    return names;
}

} // namespace

TEST(HowToSaveForm, EachStoreKindShowsItsPageAndEachButtonGivesItsMode)
{
    struct Case {
        bool isPrivate;
        const char *button;
        tSaveMode mode;
    };
    // A private store offers three buttons and a public one five; SaveTextBtn and CancelBtn appear
    // on both pages and must give the same mode on each.
    for (const Case &c : {Case{true, "PrivatSaveBtn", tSaveMode::PrivateStore}, Case{true, "SaveTextBtn", tSaveMode::FreeText},
                          Case{true, "CancelBtn", tSaveMode::Cancel}, Case{false, "SaveLocalBtn", tSaveMode::LocalVariant},
                          Case{false, "SavePublic", tSaveMode::OverPublic}, Case{false, "SavePrivate", tSaveMode::MakePrivate},
                          Case{false, "SaveTextBtn", tSaveMode::FreeText}, Case{false, "CancelBtn", tSaveMode::Cancel}}) {
        SCOPED_TRACE(c.button);
        Song s(c.isPrivate);
        ScriptedDialogs dialogs;
        // The step gets the dialog that AskHowToSave opens and ends it with the click, so the call
        // below returns that button's mode.
        dialogs.steps.push_back([&](QDialog &d) {
            const std::vector<std::string> expected =
                c.isPrivate ? std::vector<std::string>{"PrivatSaveBtn", "SaveTextBtn", "CancelBtn"}
                            : std::vector<std::string>{"SaveLocalBtn", "SavePublic", "SavePrivate", "SaveTextBtn",
                                                       "CancelBtn"};
            EXPECT_EQ(VisibleChoices(d), expected);
            EXPECT_EQ(d.findChild<QLabel *>("InfoLbl")->text().toStdString(),
                      std::string("A módosítások egy ") + (c.isPrivate ? "privát" : "PUBLIKUS") +
                          " énektár versszakát érintik.\nHogyan mentsük el a módosításokat?");
            EXPECT_TRUE(d.findChild<QPushButton *>("SaveTextBtn")->isDefault());
            ScriptedDialogs::Click(d, c.button);
        });
        EXPECT_EQ(AskHowToSave(nullptr, *s.verse), c.mode);
        // Exactly one dialog is opened per call, whichever button ends it.
        EXPECT_EQ(dialogs.seen, std::vector<std::string>{"HowToSaveForm Hogyan mentsük?"});
    }
}

TEST(HowToSaveForm, ClosingTheWindowGivesCancel)
{
    Song s(false);
    ScriptedDialogs dialogs;
    // Dismissing the window without any button must still map to Cancel.
    dialogs.steps.push_back([](QDialog &d) { d.close(); });
    EXPECT_EQ(AskHowToSave(nullptr, *s.verse), tSaveMode::Cancel);
}
