#ifndef TIMELINEDOCKWIDGET_H
#define TIMELINEDOCKWIDGET_H

#include <QDockWidget>
#include <QPointer>

#include "model/address.h"

#include "ui_timelinedockwidget.h"

class Animation;
class EntityInstance;
class KelvaneCanvasScene;
class KelxData;
class QTimer;
class TimelineView;

// The timeline dock: transport, playback, the animation's name, time and
// length fields, and the ruler, names column and key rows.
class TimelineDockWidget : public QDockWidget, public Ui::TimelineDockWidget
{
    Q_OBJECT
public:
    explicit TimelineDockWidget(QWidget* parent = nullptr);
    ~TimelineDockWidget() override;
    // Small, so that the canvas takes the window's height first.
    QSize sizeHint() const override;

    bool isPlaying() const { return playing; }
    void setPlaying(bool play);
    double playbackSpeed() const { return playbackSpeedPercent / 100.0; }
    void setKelvaneScene(KelvaneCanvasScene* scene);
    // setKelvaneScene, or refreshToEntityInstance of the view's instance, in slices for a
    // caller that runs them from its loop: begin, then call refreshStep until it answers false.
    void beginKelvaneScene(KelvaneCanvasScene* scene);
    void beginRefresh();
    bool refreshStep();
    Animation* animation() const;
    EntityInstance* entityInstance() const;
    void setHandleToTime();
    TimelineView* timelineView() const { return graphicsView; }
    // The current-time button's text.
    void showCurrentTime(int time);

    bool numpadShiftPending = false;
    KelvaneCanvasScene* canvasScene = nullptr;
    QPointer<KelxData> document;
    bool idleRefreshDone = true;
    int playbackTime = 0;
    QTimer* holdTimer = nullptr;
    // Runs while something plays, a pause still has to re-pose, or sub-entities play on.
    QTimer* tickTimer = nullptr;
    void wakeTick();
    QTimer* blendTimer = nullptr;
    // The animation playback last settled on, by address: it may be deleted meanwhile.
    AddressWrapper blendFromAnimation;
    double blendDuration = 800.0;
    bool playing = false;
    int playbackSpeedPercent = 100;
    bool playOnce = false;

public slots:
    void refreshToEntityInstance(EntityInstance* inst = nullptr);
    void repaintRects();
    void everyTick();
    void animBlender_timeout();
    void on_playPauseButton_pressed();
    void on_playPauseButton_rightClicked();
    void on_startButton_pressed();
    void on_endButton_pressed();
    void on_previousButton_pressed();
    void on_nextButton_pressed();
    void _on_numpadPrevShiftPressed();
    void _on_numpadNextShiftPressed();
    void on_currentTimeButton_pressed();
    void on_currentTimeSpinBox_editingFinished();
    void on_playbackSpeedSlider_valueChanged();
    void on_playbackSpeedSpinBox_valueChanged(int);
    void on_playbackSpeedButton_pressed();
    void on_playbackSpeedSpinBox_editingFinished();
    void on_playSoundPushButton_pressed();
    void on_animationNameButton_pressed();
    void on_animationNameLineEdit_editingFinished();
    void on_animLengthButton_pressed();
    void on_applyLengthButton_pressed();
    void on_cancelLengthButton_pressed();
    void on_loopButton_clicked(bool checked);
    void on_keyAllButton_pressed();
    void on_keySelectedButton_pressed();
    void on_snappingEnabledChanged();
    void on_magnetButton_clicked(bool newSnappingEnabled);
    void on_magnetOptionsButton_clicked();

signals:
    void requestExclusiveControl(QWidget* self);
    void releaseControl();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void connectForm();
    KelxData* projectDocument() const;
    KelvaneCanvasScene* scene() const;
    // The instance's animation in the name, length and loop controls; false when it shows none.
    bool showInstance(EntityInstance* inst);
    void restartPlaybackClock();
    qint64 playbackElapsed() const;
    void poseAt(int time, bool updateOnions, bool anchorIk, QTime stamp, Animation* blend = nullptr,
                double ratio = 0.0);
    void repose();
    void stepToKey(bool next);
    // Shows the field in place of its button, with the focus and its number selected.
    void showEditor(QAbstractSpinBox* editor);

    qint64 playbackClockStart = 0;
    qint64 blendClockStart = 0;
    qint64 holdUntil = 0;
};

#endif
