#pragma once
// The main window with its projection window, offscreen, for the tests of its topic files: a clock the test steps,
// a silent sound player, scripted message boxes, and song orders whose slide objects the tab records own.

#include "app/uMain.h"
#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

class MainFormFixture : public ::testing::Test {
protected:
    class StepClock final : public tTickClock {
    public:
        uint64_t now = 100000;
        uint64_t NowMs() const override { return now; }
    };
    struct SilentPlayer final : tSoundPlayer {
        void Open(const std::string &) override {}
        void Play() override {}
        void Close() override {}
    };

    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    StepClock clock;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<tProjektedForm> projection;

    void SetUp() override
    {
        form = std::make_unique<TMainForm>(globals, std::make_unique<SilentPlayer>(), clock);
        projection = CreateProjektedForm(globals, form.get());
        form->SetProjection(projection.get());
    }
    void TearDown() override
    {
        form->SetProjection(nullptr);
        projection.reset();
        form.reset();
    }

    // Free texts as the rows of the visible song order, owned by the current tab's record.
    void SetRows(const std::vector<std::string> &names)
    {
        tTxList &rows = form->DiaLst().Items();
        for (const std::string &name : names) {
            auto *text = new tLiteral;
            text->Name = name;
            text->Lines = {name + " első sora", name + " második sora"};
            rows.Add(text);
        }
        form->Tabs().SaveTabState();
    }
    std::string Shown() const
    {
        const tTxBase *item = projection->Logic().CurrentItem();
        return item ? item->Name : "(none)";
    }
    // The window as a picture; kept in $LUMORA_SHOTS when that is set, to be looked at.
    QImage Screenshot(const std::string &name)
    {
        form->resize(900, 560);
        form->show();
        QCoreApplication::processEvents();
        const QImage image = form->grab().toImage();
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        image.save(folder + "/" + QStr(name) + ".png");
        return image;
    }
};
