#pragma once
// One PC of the show in a test's own process: its settings, projection window and link hub, wired as the start-up
// wires them, to link with another one or with the real program.

#include "core/uGlobals.h"
#include "display/uProjektedForm.h"
#include "links/uNetwork.h"
#include "store/uTxTar.h"

#include <QImage>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordingHost : tNetworkHost {
    std::vector<std::string> errors;
    int resized = 0, projectorOn = 0, projectorOff = 0, closed = 0;
    void ShowError(const std::string &text) override { errors.push_back(text); }
    void ResizePreview() override { ++resized; }
    void ProjectorOn() override { ++projectorOn; }
    void ProjectorOff() override { ++projectorOff; }
    void CloseProgramRemotely() override { ++closed; }
};

// A loopback port no one listens on just now.
inline uint16_t FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool ImageHas(const QImage &image, QRgb colour)
{
    const QImage frame = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if ((frame.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

struct Pc {
    tGlobals globals;
    RecordingHost host;
    std::unique_ptr<tNetwork> hub;
    std::unique_ptr<tProjektedForm> form;

    Pc(int32_t role, const std::function<void(tGlobals &)> &setup, const tFrameClock &clock = SteadyFrameClock())
    {
        globals.SetRole(role);
        globals.SetHasNet(true);
        setup(globals);
        hub = std::make_unique<tNetwork>(globals, clock);
        hub->FollowSettings();
        form = CreateProjektedForm(globals, nullptr);
        form->resize(640, 480);
        form->ApplySettings();
        hub->SetProjection(&form->Logic());
        hub->SetHost(&host);
        hub->ApplyNetSettings();
    }
    ~Pc() { hub->SetProjection(nullptr); }
    tProjektion &Projection() { return form->Logic(); }
    // The projected frame holds some pixel of colour (the composed frame is drawn in 32-bit RGB).
    bool FrameHas(QRgb colour) { return ImageHas(Projection().Frame().ComposedFrame(), colour); }
    std::string ShownTitle()
    {
        const tTxBase *item = Projection().CurrentItem();
        return item ? item->Name : std::string();
    }
};

inline std::unique_ptr<tLiteral> Slide(const std::string &title, const std::string &line)
{
    auto slide = std::make_unique<tLiteral>();
    slide->Name = title;
    slide->Lines = {line};
    return slide;
}

// White text on blue for the controller's slides.
inline void ShowOn(Pc &controller, const tTxBase *item)
{
    tCommonProperties &props = controller.Projection().CurrentProps();
    props = ProfileDisplayProperties(controller.globals.Profil());
    props.BkColor = 0x800000;
    props.TxColor = 0xFFFFFF;
    controller.Projection().SetCurrentItem(item);
}

