#pragma once
// The settings dialog over two profiles and three small song stores, with scripted dialogs and message boxes, for
// the tests of the per-profile pages.

#include "core/uGlobals.h"
#include "setup/uSetupForm.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStackedWidget>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

class SetupPagesFixture : public ::testing::Test {
protected:
    static inline const std::vector<std::string> kFamilies{"DejaVu Sans", "DejaVu Serif", "Liberation Mono"};

    SetupPagesFixture()
        : globals(kFamilies)
    {
        globals.SetRegistryFile(dir.path("lumora.reg"));
        stores = std::make_shared<tKotetList>();
        for (const char *name : {"Zsoltár", "Karácsony", "Húsvét"})
            AddStore(name);
        globals.SetKotetList(stores);
        globals.SetProfilCount(2);
        for (int i = 0; i < 2; ++i) {
            tProfil p = globals.GetProfil(i);
            p.Flags = ProfilRight::All;
            globals.SetProfil(i, p);
        }
        globals.SetProfilIndex(0);
    }

    tKotet *AddStore(const std::string &name)
    {
        auto store = std::make_unique<tKotet>();
        store->Name = name;
        store->FileName = "/enektarak/" + name + ".lmr";
        tVers *song = store->AddVers(std::make_unique<tVers>("Ének"));
        for (int i = 0; i < 2; ++i)
            song->AddVersszak(std::make_unique<tVersszak>())->Name = std::to_string(i + 1) + ".";
        stores->push_back(std::move(store));
        return stores->back().get();
    }
    tVersszak *Verse(int store, int verse) const { return (*stores)[size_t(store)]->GetVers(0)->GetVersszak(verse); }

    // Changes profile 0 before the dialog opens.
    void EditProfil(const std::function<void(tProfil &)> &edit)
    {
        tProfil p = globals.GetProfil(0);
        edit(p);
        globals.SetProfil(0, p);
    }

    // Runs the dialog once: step works it, then OK (or Cancel) closes it.
    bool Run(const std::function<void(QDialog &)> &step, bool ok = true)
    {
        tSetupForm form(globals);
        dialogs.steps.push_back([&](QDialog &d) {
            step(d);
            ScriptedDialogs::Click(d, ok ? "OkBtn" : "CancelBtn");
        });
        return form.Execute();
    }

    template <class T>
    static T *Find(QDialog &d, const char *name)
    {
        T *widget = d.findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Chooses the page's node in the category tree.
    static void ShowPage(QDialog &d, int page)
    {
        QTreeWidgetItemIterator node(Find<QTreeWidget>(d, "CategLst"));
        for (int i = 0; i < page; ++i)
            ++node;
        (*node)->treeWidget()->setCurrentItem(*node);
    }
    // Picks an entry of a list as the operator does.
    static void Choose(QDialog &d, const char *name, int index)
    {
        auto *box = Find<QComboBox>(d, name);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // Clicks a control as the operator does: its page comes to the front first.
    static void Click(QDialog &d, const char *name)
    {
        auto *button = Find<QAbstractButton>(d, name);
        ShowPageOf(d, button);
        button->click();
    }
    static void ShowPageOf(QDialog &d, QWidget *control)
    {
        auto *pages = Find<QStackedWidget>(d, "PgFrm");
        for (QWidget *w = control; w; w = w->parentWidget())
            if (w->parentWidget() == pages)
                pages->setCurrentWidget(w);
    }
    static void SetSpin(QDialog &d, const char *name, int value) { Find<QSpinBox>(d, name)->setValue(value); }

    TempDir dir;
    tGlobals globals;
    std::shared_ptr<tKotetList> stores;
    ScriptedDialogs dialogs;
    ScriptedUiScope ui;
};
