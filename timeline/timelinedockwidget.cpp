/*
 * Runs the timeline dock: playback, stepping between keys, and the inline editors for time, speed,
 * name and length. During playback a 16 ms timer calls everyTick(), which advances playbackTime by
 * the elapsed clock time, poses the canvas entity through poseAt() and moves the handle. Edits to
 * the animation go the other way, as commands grouped into a macro on the document's undo stack.
 * The play button's checked state and `playing` must agree, so code that starts or stops playback
 * clicks the button instead of setting the flag.
 */
#include "timeline/timelinedockwidget.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "canvas/editorcontext.h"
#include "canvas/entityinstance.h"
#include "canvas/inputstate.h"
#include "canvas/kelvanecanvasscene.h"
#include "canvas/objectgraphicsproxy.h"
#include "canvas/objectselectioncommand.h"
#include "document/commands/animation/changeanimationproperycommand.h"
#include "document/commands/keys/appendtimelinekeycommand.h"
#include "document/commands/keys/setmainlinekeytimecommand.h"
#include "document/commands/keys/sortkeyscommand.h"
#include "document/commands/refreshtimelinecommand.h"
#include "document/commands/undomacroguard.h"
#include "document/kelxdata.h"
#include "document/sharedfunctions.h"
#include "model/entity.h"
#include "model/object.h"
#include "model/timeline.h"
#include "model/timelinekey.h"
#include "timeline/animationpropertiesdialog.h"
#include "timeline/keyselectioncommand.h"
#include "model/animation.h"
#include "model/clock.h"
#include "model/kelvanesettings.h"
#include "model/mainlinekey.h"
#include "model/objectref.h"
#include "timeline/mainlineview.h"
#include "timeline/rightclickablebutton.h"
#include "timeline/snappingoptionsdialog.h"
#include "timeline/timelinehandle.h"
#include "timeline/timelinelabelview.h"
#include "timeline/timelinemath.h"
#include "timeline/timelinerowaccess.h"
#include "timeline/timelineview.h"

// The transport icons live in the editor library: register them before first use.
static void initTransportIcons()
{
    Q_INIT_RESOURCE(windowicons);
}

TimelineDockWidget::TimelineDockWidget(QWidget* parent) : QDockWidget(parent)
{
    // Fires once, 16 ms after a playback tick has finished, and so supplies the next tick when
    // holdUntil has turned the regular timer's one away.
    holdTimer = new QTimer(this);
    holdTimer->setSingleShot(true);
    holdTimer->setInterval(16);
    blendDuration = 800.0;
    blendTimer = new QTimer(this);
    blendTimer->setSingleShot(true);
    blendTimer->setInterval(800);

    initTransportIcons();
    setupUi(this);
    connectForm();

    connect(blendTimer, &QTimer::timeout, this, &TimelineDockWidget::animBlender_timeout);
    tickTimer = new QTimer(this);
    tickTimer->setInterval(16);
    connect(tickTimer, &QTimer::timeout, this, &TimelineDockWidget::everyTick);
    connect(holdTimer, &QTimer::timeout, this, &TimelineDockWidget::everyTick);
    tickTimer->start(16);

    playing = false;
    restartPlaybackClock();

    // The three views hold pointers to one another, so the destructor has to clear
    // graphicsView->labelView before it deletes the label view.
    graphicsView->mainlineView = mainlineView;
    graphicsView->labelView = timelineLabelView;
    timelineLabelView->timelineView = graphicsView;
    mainlineView->timelineView = graphicsView;
    timelineLabelView->setMouseTracking(true);
    // The mainline view shows the same scene as the timeline view, so the one handle added below
    // belongs to both.
    mainlineView->setScene(graphicsView->scene());
    graphicsView->scene()->addItem(graphicsView->handle());

    // The links run one way: the timeline view drives the mainline horizontally and the labels
    // vertically, and nothing here sends their scrolling back.
    connect(graphicsView->horizontalScrollBar(), &QScrollBar::valueChanged, mainlineView->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(graphicsView->verticalScrollBar(), &QScrollBar::valueChanged, timelineLabelView->verticalScrollBar(),
            &QScrollBar::setValue);

    // The bars are children of the handle, so they move along with it. They accept no mouse
    // buttons, which lets presses through to what lies beneath. The gradient spans x from 0 to 1
    // in the bar's own coordinates.
    const auto makeBar = [this](const QColor& from, const QColor& to) {
        QGraphicsRectItem* bar = new QGraphicsRectItem(graphicsView->handle());
        bar->setZValue(1064997);
        bar->setPen(Qt::NoPen);
        bar->setAcceptedMouseButtons(Qt::NoButton);
        QLinearGradient gradient(0, 0, 1, 0);
        gradient.setColorAt(0, from);
        gradient.setColorAt(1, to);
        bar->setBrush(gradient);
        return bar;
    };
    mainlineView->onionBeforeBar = makeBar(QColor(255, 0, 0, 0), QColor(255, 0, 0, 153));
    mainlineView->onionAfterBar = makeBar(QColor(0, 255, 0, 153), QColor(0, 255, 0, 0));

    // These are the inline editors and their helpers; each group is shown by pressing the button
    // whose place it takes, and hidden again when the editing ends.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             playbackSpeedSpinBox, currentTimeSpinBox, animationNameLineEdit, animLengthSpinBox, stretchKeysCheckBox,
             applyLengthButton, cancelLengthButton, currentKeyTimeLabel, currentKeyTimeButton, currentKeyTimeSpinBox})
        hidden->hide();

    playbackSpeedPercent = 100;
    playbackSpeedSlider->blockSignals(true);
    playbackSpeedSlider->setValue(100);
    playbackSpeedSlider->blockSignals(false);
    playbackSpeedButton->setText(QStringLiteral("100"));
    playSoundPushButton->setIcon(QIcon(QStringLiteral(":/images/speakerPlayingBox.png")));
    on_snappingEnabledChanged();
    playOnce = false;
}

// The editors lose the focus as they go, which ends their editing: that must not reach this half-gone dock.
TimelineDockWidget::~TimelineDockWidget()
{
    for (QWidget* editor : std::initializer_list<QWidget*>{currentTimeSpinBox, playbackSpeedSpinBox, animationNameLineEdit})
        editor->disconnect(this);
    // The label view goes before the timeline view, and its scene deletes the rows'
    // labels in one sweep, where the rows would take them out one at a time.
    graphicsView->labelView = nullptr;
    delete timelineLabelView;
    timelineLabelView = nullptr;
}

// Each control of the form wired to its command.
void TimelineDockWidget::connectForm()
{
    using Command = void (TimelineDockWidget::*)();
    // These act on press, before a checkable button toggles. on_playPauseButton_pressed() depends
    // on that, as it reads the state from before the click. A command added here should not expect
    // the new checked state.
    const std::pair<QAbstractButton*, Command> pressed[] = {
        {playPauseButton, &TimelineDockWidget::on_playPauseButton_pressed},
        {startButton, &TimelineDockWidget::on_startButton_pressed},
        {endButton, &TimelineDockWidget::on_endButton_pressed},
        {previousButton, &TimelineDockWidget::on_previousButton_pressed},
        {nextButton, &TimelineDockWidget::on_nextButton_pressed},
        {currentTimeButton, &TimelineDockWidget::on_currentTimeButton_pressed},
        {playbackSpeedButton, &TimelineDockWidget::on_playbackSpeedButton_pressed},
        {playSoundPushButton, &TimelineDockWidget::on_playSoundPushButton_pressed},
        {animationNameButton, &TimelineDockWidget::on_animationNameButton_pressed},
        {animLengthButton, &TimelineDockWidget::on_animLengthButton_pressed},
        {applyLengthButton, &TimelineDockWidget::on_applyLengthButton_pressed},
        {cancelLengthButton, &TimelineDockWidget::on_cancelLengthButton_pressed},
        {keyAllButton, &TimelineDockWidget::on_keyAllButton_pressed},
        {keySelectedButton, &TimelineDockWidget::on_keySelectedButton_pressed},
    };
    for (const auto& [button, command] : pressed)
        connect(button, &QAbstractButton::pressed, this, command);
    connect(playPauseButton, &RightClickableButton::rightClicked, this,
            &TimelineDockWidget::on_playPauseButton_rightClicked);
    connect(loopButton, &QToolButton::clicked, this, &TimelineDockWidget::on_loopButton_clicked);
    connect(magnetButton, &QPushButton::clicked, this, &TimelineDockWidget::on_magnetButton_clicked);
    connect(magnetOptionsButton, &QPushButton::clicked, this, &TimelineDockWidget::on_magnetOptionsButton_clicked);
    connect(currentTimeSpinBox, &QSpinBox::editingFinished, this,
            &TimelineDockWidget::on_currentTimeSpinBox_editingFinished);
    connect(playbackSpeedSlider, &QSlider::valueChanged, this, &TimelineDockWidget::on_playbackSpeedSlider_valueChanged);
    connect(playbackSpeedSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TimelineDockWidget::on_playbackSpeedSpinBox_valueChanged);
    connect(playbackSpeedSpinBox, &QSpinBox::editingFinished, this,
            &TimelineDockWidget::on_playbackSpeedSpinBox_editingFinished);
    connect(animationNameLineEdit, &QLineEdit::editingFinished, this,
            &TimelineDockWidget::on_animationNameLineEdit_editingFinished);
}

// Accessors.

KelxData* TimelineDockWidget::projectDocument() const
{
    // Until the window hands the document over, the canvas's own document stands in.
    return document ? document.data() : graphicsView->kelxData();
}

// The scene handed over by the window wins; until there is one, the view's own scene is used.
KelvaneCanvasScene* TimelineDockWidget::scene() const
{
    return canvasScene ? canvasScene : graphicsView->canvasScene();
}

// Goes through the main scene of the editor, not through canvasScene, and gives null while there
// is no document. Callers must therefore check the result each time.
EntityInstance* TimelineDockWidget::entityInstance() const
{
    KelxData* project = projectDocument();
    KelvaneCanvasScene* scene = project ? EditorContext::mainScene : nullptr;
    return scene ? scene->entityInstance(-1) : nullptr;
}

Animation* TimelineDockWidget::animation() const
{
    EntityInstance* instance = entityInstance();
    return instance ? instance->animation() : nullptr;
}

void TimelineDockWidget::setKelvaneScene(KelvaneCanvasScene* scene)
{
    canvasScene = scene;
    graphicsView->setEntityInstance(scene ? scene->entityInstance(-1) : nullptr);
}

// Only starts the refresh; refreshStep() carries it on piece by piece, so the caller has to keep
// calling that.
void TimelineDockWidget::beginKelvaneScene(KelvaneCanvasScene* scene)
{
    canvasScene = scene;
    graphicsView->beginRefreshInSlices(true);
}

void TimelineDockWidget::beginRefresh()
{
    // Updates the labels first, and starts no slices when the view's instance has no animation to
    // show.
    if (showInstance(graphicsView->entityInstance()))
        graphicsView->beginRefreshInSlices(false);
}

bool TimelineDockWidget::refreshStep()
{
    return graphicsView->refreshStep();
}

void TimelineDockWidget::setHandleToTime()
{
    graphicsView->setHandleToTime();
}

void TimelineDockWidget::showCurrentTime(int time)
{
    currentTimeButton->setText(QString::number(time));
}

void TimelineDockWidget::wakeTick()
{
    // Calling start() on a running timer would begin its interval anew, so frequent wake-ups could
    // keep pushing the next tick back.
    if (!tickTimer->isActive())
        tickTimer->start();
}

void TimelineDockWidget::setPlaying(bool play)
{
    wakeTick();
    // Clicks the button rather than setting the state, so that the press handler does the whole
    // switch: clock, exclusive control, disabled buttons and the final pose. Nothing happens if
    // the button already shows the wanted state.
    if (playPauseButton->isChecked() != play)
        playPauseButton->animateClick(100);
}

void TimelineDockWidget::refreshToEntityInstance(EntityInstance* inst)
{
    // A null instance means "the one the view already has" and also refreshes the view. A caller
    // that passes an instance gets only the dock's labels updated.
    const bool fromView = !inst;
    if (showInstance(inst ? inst : graphicsView->entityInstance()) && fromView)
        graphicsView->refreshToEntityInstance(nullptr, false);
}

bool TimelineDockWidget::showInstance(EntityInstance* inst)
{
    // Sub-entities the refresh brought may play on while paused.
    wakeTick();
    Animation* shown = inst ? inst->animation() : nullptr;
    if (!shown)
        return false;
    animationNameButton->setText(shown->name());
    animLengthButton->setText(QString::number(shown->length()));
    // Closes a length editor that may still be open, since its value belongs to what was shown
    // before.
    on_cancelLengthButton_pressed();
    loopButton->setChecked(shown->loopingType() == 1);
    return true;
}

void TimelineDockWidget::repaintRects()
{
    if (graphicsView)
        graphicsView->rowAccess()->repaintRects();
}

QSize TimelineDockWidget::sizeHint() const
{
    return QSize(50, 50);
}

// Ctrl+V while the timeline has the focus pastes keys here, ahead of any
// window-wide paste shortcut, with the normal paste options.
bool TimelineDockWidget::event(QEvent* event)
{
    // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press, which
    // then arrives in keyPressEvent(), where the pasting is done.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        event->accept();
        return true;
    }
    return QDockWidget::event(event);
}

void TimelineDockWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && graphicsView) {
        // Loads the plain set of options into armedSettings before pasting, replacing whatever an
        // earlier paste left there.
        std::copy(std::begin(KelvaneSettings::noModSettings), std::end(KelvaneSettings::noModSettings),
                  std::begin(KelvaneSettings::armedSettings));
        graphicsView->pasteKeys();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TimelineDockWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted so that the event does not travel up to the main window, which would open its own
    // menu of docks and toolbars.
    event->accept();
}

// Playback.

void TimelineDockWidget::restartPlaybackClock()
{
    playbackClockStart = Clock::now();
}

qint64 TimelineDockWidget::playbackElapsed() const
{
    return Clock::now() - playbackClockStart;
}

// The single way for playback and the transport buttons to move the entity in time. `blend` and
// `ratio` matter only while one animation passes into another; without an entity instance the call
// does nothing.
void TimelineDockWidget::poseAt(int time, bool updateOnions, bool anchorIk, QTime stamp, Animation* blend, double ratio)
{
    EntityInstance* instance = entityInstance();
    if (instance)
        instance->setCurrentTime(time, false, false, updateOnions, anchorIk, stamp, EntityInstance::identityInfo(),
                                 blend, ratio);
}

// Refreshes the pose at the current time under a new stamp, without moving the time. Used after
// jumps and on pausing.
void TimelineDockWidget::repose()
{
    EntityInstance* instance = entityInstance();
    if (!instance)
        return;
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    instance->refresh(false, false, true, true, KelvaneSettings::lastUpdateTime, false, EntityInstance::identityInfo(),
                      nullptr, 0.0, false, nullptr);
}

// Has three paths: paused with sub-entities allowed to play on, paused and idle, and playing. The
// first two stop the tick timer when nothing needs it, so whatever gives them new work must call
// wakeTick().
void TimelineDockWidget::everyTick()
{
    if (Clock::now() < holdUntil)
        return;
    // Paused, the tick stops once nothing is left to watch; playing, a refresh or the
    // play button wakes it.
    if (!playing && KelvaneSettings::alwaysPlaySubEntities) {
        EntityInstance* instance = entityInstance();
        if (!instance || instance->subEntityCount() == 0)
            tickTimer->stop();
        if (!instance)
            return;
        const qint64 e1 = playbackElapsed();
        const qint64 e2 = playbackElapsed();
        // The clock restarts only when at least one whole millisecond has been used. At a speed
        // factor of 0.05, a 16 ms tick gives 0.8, which truncates to 0; the clock runs on, and
        // after 32 ms the result is 1. Restarting each time would freeze slow playback.
        if (int(e2 * playbackSpeed()) != 0)
            restartPlaybackClock();
        instance->advanceTime(int(e1 * playbackSpeed()));
        return;
    }
    if (!playing) {
        EntityInstance* instance = entityInstance();
        // One last pose after playback ends, now with the onion counts restored; the flag keeps
        // later idle ticks from repeating it, and the playing path clears it.
        if (!idleRefreshDone) {
            idleRefreshDone = true;
            if (instance) {
                KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
                poseAt(instance->currentTime(false), false, true, KelvaneSettings::lastUpdateTime);
            }
        }
        const bool scrubbing = mainlineView->isScrubbing();
        if (instance && !scrubbing)
            instance->stopSounds();
        // While the user scrubs, the tick stays alive so that a later one can stop the sounds when
        // the scrubbing ends.
        if (!scrubbing)
            tickTimer->stop();
        return;
    }
    idleRefreshDone = false;
    const qint64 e1 = playbackElapsed();
    const qint64 e2 = playbackElapsed();
    if (int(e2 * playbackSpeed()) != 0)
        restartPlaybackClock();
    EntityInstance* instance = entityInstance();
    Animation* shown = instance ? instance->animation() : nullptr;
    if (!shown)
        return;
    // Unlocked, the time is read back from the entity, so a change made elsewhere is picked up.
    // Locked, the entity stands on a grid time, and reading that back would lose the progress:
    // with a 100 ms grid, 16 ms steps from 0 would be put back to 0 each time. playbackTime keeps
    // the position between grid points instead.
    if (!KelvaneSettings::lockPlaybackToSnapping)
        playbackTime = instance->currentTime(false);
    const int length = qMax(0, shown->length());
    const double advanced = playbackTime + playbackSpeed() * double(e1);
    // Clamped as a double before the conversion, which would be undefined for values outside the
    // int range.
    int t = int(qBound(-2147483647.0, advanced, 2147483647.0));
    playbackTime = t;
    // Passing the end stops a play-once run. animateClick() emits pressed() at once, so the pause
    // handler has already run when the rest of this tick poses time 0.
    if (playOnce) {
        if (t > length) {
            t = 0;
            playbackTime = 0;
            playPauseButton->animateClick(100);
        } else if (t < 0) {
            t = length;
            playbackTime = length;
        }
    }
    t = TimelineMath::wrapTime(t, length);
    playbackTime = t;

    // The onion counts are zero while the frame is posed, so playback shows no neighbouring keys.
    // They are put back below; a return added in between would lose the user's setting.
    const int onionBefore = instance->onionBefore;
    const int onionAfter = instance->onionAfter;
    instance->onionBefore = 0;
    instance->onionAfter = 0;
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    // The animation playback last settled on. While the shown one differs, poses are mixed from
    // it, and animBlender_timeout() later makes the shown one the settled one. It is kept as an
    // address, so an animation deleted meanwhile is looked up afresh instead of being reached
    // through an old pointer.
    Animation* settled = blendFromAnimation.isEmpty() ? nullptr : blendFromAnimation->animation();
    if (shown != settled) {
        if (!settled) {
            settled = shown;
            blendFromAnimation = shown->address();
        }
        // The clock and timer start together and only once per blend; a further switch midway goes
        // on with the running time.
        if (!blendTimer->isActive()) {
            blendClockStart = Clock::now();
            blendTimer->start(int(blendDuration));
        }
        // Runs from 0 to 1 over blendDuration: 200 ms into an 800 ms blend gives 0.25. The cap
        // holds the result at 1 if a tick comes before the late timer.
        const double ratio = qMin(1.0, double(Clock::now() - blendClockStart) / blendDuration);
        poseAt(t, false, true, KelvaneSettings::lastUpdateTime, settled, ratio);
    } else if (KelvaneSettings::lockPlaybackToSnapping) {
        poseAt(TimelineMath::nearestGridTime(t, shown->snappingInterval()), false, true, KelvaneSettings::lastUpdateTime);
    } else {
        poseAt(t, false, true, KelvaneSettings::lastUpdateTime);
    }
    instance->advanceTime(int(playbackSpeed() * double(e1)));
    instance->onionBefore = onionBefore;
    instance->onionAfter = onionAfter;
    if (KelvaneSettings::playSound == 2)
        shown->scrubSound(instance->currentTime(false), 100);
    graphicsView->setHandleToTime();
    // Measured from the end of the work, so even a slow pose leaves the event loop a gap before
    // the next. Ticks of the regular timer that fall inside it return at the top.
    holdUntil = Clock::now() + 16;
    holdTimer->start(16);
}

void TimelineDockWidget::animBlender_timeout()
{
    // Ends the blend by taking the shown animation as the new starting point. With nothing shown,
    // the address is emptied and the next playing tick sets it again.
    Animation* shown = animation();
    blendFromAnimation = shown ? AddressWrapper(shown->address()) : AddressWrapper();
}

void TimelineDockWidget::on_playPauseButton_pressed()
{
    wakeTick();
    playOnce = false;
    // The press comes before the toggle, so an unchecked button means playback is about to start.
    playing = !playPauseButton->isChecked();
    // Without this, the time spent paused would count as elapsed and playback would begin with a
    // jump.
    restartPlaybackClock();
    EntityInstance* instance = entityInstance();
    if (playing) {
        // Asks for sole control while playing; the pause branch gives it back and re-enables the
        // same three widgets, so the two branches must stay mirror images.
        emit requestExclusiveControl(this);
        nextButton->setEnabled(false);
        previousButton->setEnabled(false);
        timelineLabelView->setEnabled(false);
        if (instance) {
            instance->refreshIkAnchors();
            // One millisecond back, so that the starting time itself lies after previousTime.
            instance->previousTime = instance->currentTime(false) - 1;
        }
        // Clears a hold left by the last run, which would otherwise make the immediate tick below
        // return without posing anything.
        holdUntil = 0;
        everyTick();
    } else {
        emit releaseControl();
        nextButton->setEnabled(true);
        previousButton->setEnabled(true);
        timelineLabelView->setEnabled(true);
        if (instance) {
            if (Animation* shown = instance->animation())
                shown->stopSounds();
            repose();
        }
    }
}

void TimelineDockWidget::on_playPauseButton_rightClicked()
{
    // Relies on arriving after pressed(), whose handler has just cleared playOnce. In the opposite
    // order a right click would play on like a left one.
    playOnce = true;
}

void TimelineDockWidget::on_startButton_pressed()
{
    EntityInstance* instance = entityInstance();
    if (instance) {
        // The muter is a local object and covers the jump and the pose that follows it.
        KelvaneSettings::SoundMuter mute;
        poseAt(0, false, true, KelvaneSettings::updateStamp());
        repose();
        graphicsView->setHandleToTime();
    }
    if (playing)
        playPauseButton->animateClick(100);
}

void TimelineDockWidget::on_endButton_pressed()
{
    EntityInstance* instance = entityInstance();
    Animation* shown = instance ? instance->animation() : nullptr;
    if (shown) {
        {
            // Scoped to the jump alone, so repose() below runs after the muter has gone.
            KelvaneSettings::SoundMuter mute;
            poseAt(shown->length(), false, true, KelvaneSettings::updateStamp());
            graphicsView->setHandleToTime();
        }
        repose();
    }
    if (playing)
        playPauseButton->animateClick(100);
}

void TimelineDockWidget::_on_numpadPrevShiftPressed()
{
    // Stands in for the Shift modifier, which stepToKey() would otherwise take from the keyboard.
    // animateClick() presses the button at once, so the flag is read and cleared during this call.
    numpadShiftPending = true;
    previousButton->animateClick(100);
}

void TimelineDockWidget::_on_numpadNextShiftPressed()
{
    numpadShiftPending = true;
    nextButton->animateClick(100);
}

void TimelineDockWidget::on_previousButton_pressed()
{
    stepToKey(false);
}

void TimelineDockWidget::on_nextButton_pressed()
{
    stepToKey(true);
}

// Moves to another time in one of three ways: the neighbouring key, the next key that all selected
// objects share, or a step in time. Each way ends in the same code that scrolls the handle into
// view.
void TimelineDockWidget::stepToKey(bool next)
{
    EntityInstance* instance = entityInstance();
    if (!instance) {
        numpadShiftPending = false;
        return;
    }
    KelvaneSettings::SoundMuter mute;
    enum Mode { Plain, SelectedKeys, Step, None } mode = None;
    const Qt::KeyboardModifiers modifiers = InputState::keyboardModifiers();
    // The order decides mixed input: the numpad flag comes first, the keypad modifier alone counts
    // as none, and Shift wins over Ctrl when both are held. Any other modifier moves nothing and
    // only brings the handle into view.
    if (numpadShiftPending)
        mode = SelectedKeys;
    else if (modifiers == Qt::NoModifier || modifiers == Qt::KeypadModifier)
        mode = Plain;
    else if (modifiers & Qt::ShiftModifier)
        mode = SelectedKeys;
    else if (modifiers & Qt::ControlModifier)
        mode = Step;
    Animation* shown = instance->animation();
    if (mode == Plain) {
        if (next)
            instance->incCurrentKey();
        else
            instance->decCurrentKey();
    } else if (mode == SelectedKeys) {
        MainlineKey* current = instance->mainlineKey(false);
        KelvaneCanvasScene* scene = EditorContext::mainScene;
        if (current && scene && shown) {
            const int start = shown->indexOfMainlineKey(current);
            const int n = shown->mainlineKeyCount();
            scene->savedSelection.setToSelection(scene);
            QVector<int> ids;
            for (QGraphicsItem* item : scene->selectedItems())
                if (item->type() == ObjectGraphicsProxy::Type)
                    ids.append(static_cast<ObjectGraphicsProxy*>(item)->objectId);
            // A key qualifies when every selected object has a reference there that resolves to a
            // timeline key. With nothing selected, every existing mainline key qualifies, so the
            // step goes to the neighbour.
            const auto qualifies = [&](int index) {
                MainlineKey* candidate = shown->mainlineKey(index);
                if (!candidate)
                    return false;
                for (int id : ids) {
                    ObjectRef* ref = candidate->refFromId(id, -1);
                    if (!ref || !ref->timelineKey(true, true, true))
                        return false;
                }
                return true;
            };
            int found = -1;
            if (!next) {
                // Walks back and wraps once around, ending at the start. With 4 keys and start 2
                // it tries 1, 0 and 3; at 0, i is set to 4 so that the decrement lands on 3. With
                // start 0 it begins at 3.
                int i = start - 1;
                if (i < 0 && start < n - 1)
                    i = n - 1;
                while (i >= 0 && i != start) {
                    if (qualifies(i)) {
                        found = i;
                        break;
                    }
                    if (i == 0)
                        i = n;
                    --i;
                }
            } else {
                // The same walk forwards: with 4 keys and start 3 it tries 0, 1 and 2. A single
                // key has nowhere to go, and the loop ends at once.
                int i = start + 1;
                if (i >= n && start != 0)
                    i = 0;
                while (i < n && i != start) {
                    if (qualifies(i)) {
                        found = i;
                        break;
                    }
                    ++i;
                    if (i == n)
                        i = 0;
                }
            }
            // When no key qualifies, the time stays where it is.
            if (found >= 0)
                poseAt(shown->mainlineKey(found)->currentTime(), true, true, KelvaneSettings::lastUpdateTime);
        }
    } else if (mode == Step && shown) {
        const int current = instance->currentTime(false);
        // The step depends on the snapping settings as well as on the length, so the magnet button
        // changes what Ctrl does here.
        const int t = next ? TimelineMath::stepNext(current, shown->length(), KelvaneSettings::snappingEnabled,
                                                    shown->snappingInterval())
                           : TimelineMath::stepPrevious(current, shown->length(), KelvaneSettings::snappingEnabled,
                                                        shown->snappingInterval());
        poseAt(t, true, true, KelvaneSettings::lastUpdateTime);
    }
    graphicsView->setHandleToTime();
    // ensureVisible() may scroll both ways; the vertical position is put back so that the rows
    // stay put while the handle is followed sideways.
    const int vertical = graphicsView->verticalScrollBar()->value();
    graphicsView->ensureVisible(graphicsView->handle(), 50, 50);
    graphicsView->verticalScrollBar()->setValue(vertical);
    mainlineView->viewport()->update();
    numpadShiftPending = false;
}

void TimelineDockWidget::on_currentTimeButton_pressed()
{
    EntityInstance* instance = entityInstance();
    Animation* shown = animation();
    if (shown && instance) {
        // The maximum goes first, because setValue() would cut the time to whatever limit an
        // earlier, shorter animation left.
        currentTimeSpinBox->setMaximum(qMax(0, shown->length()));
        currentTimeSpinBox->setValue(instance->currentTime(false));
    }
    currentTimeButton->hide();
    showEditor(currentTimeSpinBox);
}

// Shown before it takes the focus: a hidden widget keeps none.
void TimelineDockWidget::showEditor(QAbstractSpinBox* editor)
{
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

void TimelineDockWidget::on_currentTimeSpinBox_editingFinished()
{
    if (entityInstance())
        entityInstance()->setCurrentTime(currentTimeSpinBox->value(), false, false, false, false, KelvaneSettings::updateStamp(),
                                         EntityInstance::identityInfo(), nullptr, 0.0);
    refreshToEntityInstance(nullptr);
    currentTimeButton->show();
    currentTimeSpinBox->hide();
}

void TimelineDockWidget::on_playbackSpeedSlider_valueChanged()
{
    playbackSpeedPercent = playbackSpeedSlider->value();
    // The slider's slot is the one that writes the label, so a value typed in the spin box reaches
    // the button text through the slider.
    playbackSpeedButton->setText(QString::number(playbackSpeedPercent) + QStringLiteral("%"));
}

void TimelineDockWidget::on_playbackSpeedSpinBox_valueChanged(int)
{
    playbackSpeedPercent = playbackSpeedSpinBox->value();
    // Only a differing slider is moved. The slider never writes to the spin box, so the two cannot
    // call each other in a loop.
    if (playbackSpeedSlider->value() != playbackSpeedPercent)
        playbackSpeedSlider->setValue(playbackSpeedPercent);
}

void TimelineDockWidget::on_playbackSpeedButton_pressed()
{
    playbackSpeedButton->hide();
    playbackSpeedSpinBox->setValue(playbackSpeedPercent);
    showEditor(playbackSpeedSpinBox);
}

void TimelineDockWidget::on_playbackSpeedSpinBox_editingFinished()
{
    on_playbackSpeedSpinBox_valueChanged(playbackSpeedSpinBox->value());
    playbackSpeedButton->show();
    playbackSpeedSpinBox->hide();
}

void TimelineDockWidget::on_playSoundPushButton_pressed()
{
    // Cycles through 0 for mute, 1 for normal sound and 2 for scrubbed sound, which everyTick()
    // plays in short pieces. Only a change to mute has to stop sounds already running.
    int mode = KelvaneSettings::playSound + 1;
    if (mode > 2)
        mode = 0;
    KelvaneSettings::playSound = mode;
    if (mode == 0) {
        playSoundPushButton->setIcon(QIcon(QStringLiteral(":/images/speakerMuteBox.png")));
        if (EntityInstance* instance = entityInstance())
            instance->stopSounds();
    } else if (mode == 1) {
        playSoundPushButton->setIcon(QIcon(QStringLiteral(":/images/speakerPlayingBox.png")));
    } else {
        playSoundPushButton->setIcon(QIcon(QStringLiteral(":/images/ScrubBox.png")));
    }
}

// Name, length and snapping.

void TimelineDockWidget::on_animationNameButton_pressed()
{
    Animation* shown = animation();
    if (entityInstance() && shown)
        animationNameLineEdit->setText(shown->name());
    animationNameButton->hide();
    animationNameLineEdit->show();
    animationNameLineEdit->setFocus();
    animationNameLineEdit->selectAll();
}

void TimelineDockWidget::on_animationNameLineEdit_editingFinished()
{
    // Editing finishes on Enter and again when the box loses the focus, which hiding it can cause.
    // A call that finds the box hidden has already had its text handled and only puts the button
    // back.
    if (!animationNameLineEdit->isVisible()) {
        animationNameButton->show();
        return;
    }
    animationNameLineEdit->hide();
    Animation* shown = animation();
    const QString text = animationNameLineEdit->text();
    KelxData* document = projectDocument();
    // An unchanged name leaves no empty step on the undo stack.
    if (!shown || !document || !document->undoStack() || text == shown->name()) {
        animationNameButton->show();
        return;
    }
    Entity* entity = shown->parentEntity();
    // The name is made unique among the entity's animations before the macro opens, so the macro's
    // text shows the name really given.
    const QString newName = entity ? uniqueName(text, entity->animationNames(-1)) : text;
    QUndoStack* stack = document->undoStack();
    UndoMacroGuard guard(stack, QStringLiteral("Animation '") + shown->name() + QStringLiteral("' name changed to ")
                                    + newName + QStringLiteral("."));
    // The number picks the property: in this dock 0 is used for the name, 1 for the length and 2
    // for looping.
    stack->push(new ChangeAnimationProperyCommand(shown, 0, newName));
    guard.close();
    // The animation is looked up again after the command, and the label takes the name it holds
    // now.
    if (Animation* renamed = animation())
        animationNameButton->setText(renamed->name());
    animationNameButton->show();
}

void TimelineDockWidget::on_animLengthButton_pressed()
{
    Animation* shown = animation();
    if (!shown)
        return;
    animLengthButton->hide();
    animLengthSpinBox->setValue(shown->length());
    stretchKeysCheckBox->show();
    applyLengthButton->show();
    cancelLengthButton->show();
    showEditor(animLengthSpinBox);
}

void TimelineDockWidget::on_applyLengthButton_pressed()
{
    Animation* shown = animation();
    const int newLength = animLengthSpinBox->value();
    KelxData* document = projectDocument();
    if (!shown || !document || !document->undoStack() || newLength == shown->length()) {
        on_cancelLengthButton_pressed();
        return;
    }
    // A refused stretch returns with the editor still open, so the typed length can be corrected.
    // The check comes before the macro, so a refusal leaves no undo step.
    if (stretchKeysCheckBox->isChecked() && AnimationPropertiesDialog::refuseStretch(shown, newLength))
        return;
    QUndoStack* stack = document->undoStack();
    // Read before any command is pushed: a pushed command runs at once, and the old length is
    // still needed to scale the key times.
    const int oldLength = shown->length();
    UndoMacroGuard guard(stack, QStringLiteral("Animation '") + shown->name() + QStringLiteral("' length changed."));
    if (!stretchKeysCheckBox->isChecked()) {
        // The keys are cut down before the length itself changes. The animation is then looked up
        // again, and the length command is left out if there is none any more.
        graphicsView->truncateAnimationLength(newLength);
        if ((shown = animation()))
            stack->push(new ChangeAnimationProperyCommand(shown, 1, newLength));
    } else {
        // From a length of 0 there is nothing to scale: only the length changes.
        const bool stretch = AnimationPropertiesDialog::canStretch(shown, newLength);
        stack->push(new ChangeAnimationProperyCommand(shown, 1, newLength));
        if (stretch) {
            // The refresh and sort commands enclose the key moves in mirrored order. Undo runs a
            // macro backwards, so in both directions a sort and then a refresh come after the
            // moves; changing one end means changing the other.
            stack->push(new RefreshTimelineCommand(document, false));
            stack->push(new SortKeysCommand(shown, false));
            for (int i = 0; i < shown->mainlineKeyCount(); ++i) {
                MainlineKey* key = shown->mainlineKey(i);
                if (!key)
                    continue;
                const int t = key->currentTime();
                stack->push(new SetMainlineKeyTimeCommand(
                    *key, t, AnimationPropertiesDialog::stretchedTime(t, oldLength, newLength), true, true));
            }
            stack->push(new SortKeysCommand(shown, true));
            stack->push(new RefreshTimelineCommand(document, true));
        }
    }
    guard.close();
    on_cancelLengthButton_pressed();
}

void TimelineDockWidget::on_loopButton_clicked(bool checked)
{
    Animation* shown = animation();
    KelxData* document = projectDocument();
    KelvaneCanvasScene* canvasScene = scene();
    if (!shown || !document || !document->undoStack())
        return;
    QUndoStack* stack = document->undoStack();
    UndoMacroGuard guard(stack, QStringLiteral("animation \"") + shown->name() + QStringLiteral("\" changed to ")
                                    + (checked ? QStringLiteral("looping") : QStringLiteral("nonlooping")));
    // Both selections are taken before the first push, since the commands that follow can change
    // what is selected.
    const KeySelectionCommand::Selection before = graphicsView->rowAccess()->overallSelection(false);
    const KeySelectionCommand::Selection after = graphicsView->rowAccess()->overallSelection(true);
    stack->push(new RefreshTimelineCommand(document, false));
    stack->push(new ObjectSelectionCommand(canvasScene, false, false, true));
    stack->push(new KeySelectionCommand(graphicsView, before, false));
    stack->push(new ChangeAnimationProperyCommand(shown, 2, checked ? 1 : 0));
    if (!checked) {
        MainlineKey* first = shown->mainlineKeyCount() > 0 ? shown->mainlineKey(0) : nullptr;
        // Remembered by id, because removing empty timelines may leave the old pointer without a
        // key behind it; the key is then fetched again below.
        const int firstId = first ? first->id() : -1;
        shown->deleteEmptyTimelines(true);
        first = firstId >= 0 ? shown->mainlineKeyFromId(firstId) : nullptr;
        if (first) {
            // Every object the first key shows gets a key there: a copy of its
            // last key, as an undo step of its own inside the macro.
            QVector<Timeline*> needing;
            for (int r = 0; r < first->refCount(); ++r) {
                ObjectRef* ref = first->ref(r);
                // An object that already has a timeline key for this mainline key needs no copy.
                if (!ref || ref->timelineKey(true, false, false))
                    continue;
                Timeline* timeline = ref->timeline();
                // A timeline referenced more than once is listed once, so it gets a single new
                // key. The list is completed before anything is appended, so the references are
                // not changed while they are being walked.
                if (timeline && timeline->keyCount() > 0 && !needing.contains(timeline))
                    needing.append(timeline);
            }
            for (Timeline* timeline : needing) {
                TimelineKey* last = timeline->key(timeline->keyCount() - 1);
                // A second check, by exact time: a timeline with a key already lying there is left
                // alone, so no two keys share one time.
                if (!last || timeline->actualKeyFromTime(first->currentTime(), true, true))
                    continue;
                TimelineKey copy(*last, first->currentTime());
                stack->push(new AppendTimelineKeyCommand(copy, timeline, true));
            }
        }
    }
    stack->push(new KeySelectionCommand(graphicsView, after, true));
    stack->push(new ObjectSelectionCommand(canvasScene, true, false, true));
    if (canvasScene)
        canvasScene->createUndoKeysForMandatoryRefs(nullptr, nullptr, nullptr, false, false);
    stack->push(new RefreshTimelineCommand(document, true));
}

namespace {

// The keying as one named undo step: the timeline refreshes and the key
// selection is put back around it on undo and redo.
template <typename Keying>
void keyingStep(TimelineView* view, KelxData* target, const QString& name, Keying keying)
{
    QUndoStack* stack = target->undoStack();
    UndoMacroGuard guard(stack, name);
    // Taken before the keying runs, as that may change the keys and with them the selection.
    const KeySelectionCommand::Selection before = view->rowAccess()->overallSelection(false);
    const KeySelectionCommand::Selection after = view->rowAccess()->overallSelection(true);
    stack->push(new RefreshTimelineCommand(target, false));
    stack->push(new KeySelectionCommand(view, before, false));
    // Commands pushed by the keying land between the opening and closing pairs and so belong to
    // the same macro. Callers must have checked the target and its undo stack before coming here.
    keying();
    stack->push(new KeySelectionCommand(view, after, true));
    stack->push(new RefreshTimelineCommand(target, true));
}

} // namespace

void TimelineDockWidget::on_keyAllButton_pressed()
{
    KelvaneCanvasScene* scene = graphicsView->canvasScene();
    EntityInstance* instance = scene ? scene->entityInstance(-1) : nullptr;
    KelxData* target = scene ? scene->model() : nullptr;
    if (!instance || !target || !target->undoStack())
        return;
    keyingStep(graphicsView, target, QStringLiteral("All items in frame keyed"), [instance] {
        for (int i = 0; i < instance->timelineProxyCount(); ++i) {
            ObjectGraphicsProxy* item = instance->timelineProxyFromIndex(i);
            // Hidden items are passed over, so an object that is out of sight in this frame gets
            // no key.
            if (item && item->isVisible())
                item->createUndo(false);
        }
    });
}

void TimelineDockWidget::on_keySelectedButton_pressed()
{
    KelvaneCanvasScene* scene = graphicsView->canvasScene();
    KelxData* target = scene ? scene->model() : nullptr;
    if (!scene || !target || !target->undoStack())
        return;
    keyingStep(graphicsView, target, QStringLiteral("Selected items in frame keyed"), [scene] {
        scene->createUndosForSprites(scene->timelineProxys(scene->selectedItems(), true), true, true, true, true);
    });
}

// Also serves as the general way to close the length editor, after applying and when another
// animation is shown. It reads the length from the animation again, so a typed but unapplied value
// is dropped.
void TimelineDockWidget::on_cancelLengthButton_pressed()
{
    animLengthButton->show();
    if (Animation* shown = animation())
        animLengthButton->setText(QString::number(shown->length()));
    stretchKeysCheckBox->hide();
    applyLengthButton->hide();
    animLengthSpinBox->hide();
    cancelLengthButton->hide();
}

void TimelineDockWidget::on_snappingEnabledChanged()
{
    // setChecked() does not emit clicked(), so following a change made in the options dialog does
    // not run on_magnetButton_clicked() in turn.
    magnetButton->setChecked(KelvaneSettings::snappingEnabled);
}

void TimelineDockWidget::on_magnetOptionsButton_clicked()
{
    SnappingOptionsDialog* dialog = new SnappingOptionsDialog(this, animation());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SnappingOptionsDialog::snappingSettingChanged, this, &TimelineDockWidget::on_snappingEnabledChanged);
    // open() returns at once and the dialog lives on by itself, deleting itself on closing; the
    // pointer must not be kept past this call.
    dialog->open();
}

void TimelineDockWidget::on_magnetButton_clicked(bool newSnappingEnabled)
{
    KelvaneSettings::snappingEnabled = newSnappingEnabled;
    // Announces the new setting, so that views depending on it can follow.
    KelvaneSettings::emitRefreshVariables();
}
