#pragma once
// "Margók és forgatás": the projector's orientation, margins and tilt, and whether the controller sends the
// margins, around a scaled preview of the projection monitor whose red handles drag the margins.

#include "core/uGlobals.h"
#include "setup/uSetupForm.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QColor;
class QRadioButton;
class QSpinBox;
class tCanvas;

// What a mouse position over the preview would drag.
enum class tScrDrag : int32_t {
    None = 0,
    Move = 1,
    Left = 2,
    Top = 3,
    Right = 4,
    Bottom = 5,
    TopLeft = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
};

// The preview's arithmetic in box pixels. Layout runs whenever the monitor, the orientation, a margin or the tilt
// changes; painting and the mouse only read what it computed.
class tScrPreview {
public:
    static constexpr int kBox = 259; // the paint box is kBox × kBox pixels

    // monitor: the projection monitor's size; o: the orientation 0..7. Margins and tilt are brought into what the
    // monitor allows (at least 100 pixels of picture each way, a tilt the picture height can take).
    void Layout(QSize monitor, int o, tRect &margins, int32_t &tilt);
    // Only the page colour while the monitor has no size.
    void Paint(tCanvas &canvas, const QColor &page) const;
    tScrDrag HitTest(QPoint at) const;
    // The margins after the mouse moved by delta box pixels in mode; the margins the mode does not move stay.
    tRect Drag(tScrDrag mode, QPoint delta, const tRect &margins) const;

    bool CanDrag() const { return m_scale > 0; }
    int Scale() const { return m_scale; }
    // The black monitor area and the picture area, both as the box shows them.
    const tRect &MonitorRect() const { return m_monitor; }
    const tRect &PictureRect() const { return m_picture; }

private:
    void MakePicture(int width, int height, int tilt);
    void PaintHandles(tCanvas &canvas) const;

    int m_o = 0;
    int m_scale = 0;
    tRect m_monitor;
    tRect m_picture;
    QImage m_image; // the white picture area with its sample text, turned and tilted
};

class tSetupPgRot : public tSetupPage {
    Q_OBJECT
public:
    explicit tSetupPgRot(QWidget *parent = nullptr);

    void LoadSettings(const tGlobals &globals) override;
    void StoreSettings(tGlobals &globals) const override;

    // The monitor the preview shows (the projection monitor chosen on the screens page).
    void SetProjMonitor(int index);
    // Where monitor sizes come from (MonitorSize unless a test brings its own).
    void SetMonitorSize(std::function<QSize(int)> size) { m_monitorSize = std::move(size); }

    // The orientation index 0..7 of the radio buttons and MirrorCk.
    int Orientation() const;
    // Normalises the edits and repaints; the edits' own changes come back here and are ignored.
    void XBorderEdChange();
    void UseBRectCkChange();
    void FollowControls() override { UseBRectCkChange(); }
    void ScrBoxPaint(tCanvas &canvas) const;
    void ScrBoxMouseDown(QPoint at);
    void ScrBoxMouseMove(QPoint at, bool leftHeld);

    QWidget *ScrBox() const { return m_scrBox; }
    const tScrPreview &Preview() const { return m_preview; }
    tScrDrag DragMode() const { return m_dragMode; }

private:
    tRect Margins() const;
    void SetMargins(const tRect &margins);

    std::array<QRadioButton *, 8> m_rotBtns{}; // the four buttons twice: entry ScrRot is checked at loading
    QButtonGroup *m_rotGroup;
    QCheckBox *m_mirrorCk;
    QSpinBox *m_lBorderEd, *m_tBorderEd, *m_rBorderEd, *m_bBorderEd;
    QCheckBox *m_useBRectCk;
    QSpinBox *m_hKeyEd;
    QWidget *m_scrBox;

    std::function<QSize(int)> m_monitorSize;
    int m_projMonitor = 0;
    tScrPreview m_preview;
    tScrDrag m_dragMode = tScrDrag::None;
    QPoint m_dragOrigin;
    bool m_normalising = false;
};
