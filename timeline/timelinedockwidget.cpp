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

namespace {

QToolButton* transportButton(QWidget* parent, const char* name, const QString& icon, int iconSize, QSize most)
{
    QToolButton* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setMaximumSize(most);
    button->setStyleSheet(QStringLiteral("border-radius: 10;"));
    return button;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QString& text)
{
    QPushButton* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text)
{
    QLabel* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

}

TimelineDockWidget::TimelineDockWidget(QWidget* parent) : QDockWidget(parent)
{
    holdTimer = new QTimer(this);
    holdTimer->setSingleShot(true);
    holdTimer->setInterval(16);
    blendDuration = 800.0;
    blendTimer = new QTimer(this);
    blendTimer->setSingleShot(true);
    blendTimer->setInterval(800);

    setupUi();

    connect(blendTimer, &QTimer::timeout, this, &TimelineDockWidget::animBlender_timeout);
    tickTimer = new QTimer(this);
    tickTimer->setInterval(16);
    connect(tickTimer, &QTimer::timeout, this, &TimelineDockWidget::everyTick);
    connect(holdTimer, &QTimer::timeout, this, &TimelineDockWidget::everyTick);
    tickTimer->start(16);

    playing = false;
    restartPlaybackClock();

    graphicsView->mainlineView = mainlineView;
    graphicsView->labelView = timelineLabelView;
    timelineLabelView->timelineView = graphicsView;
    mainlineView->timelineView = graphicsView;
    timelineLabelView->setMouseTracking(true);
    mainlineView->setScene(graphicsView->scene());
    graphicsView->scene()->addItem(graphicsView->handle());

    setMinimumHeight(0);
    resize(800, 100);
    setBaseSize(800, 100);

    connect(graphicsView->horizontalScrollBar(), &QScrollBar::valueChanged, mainlineView->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(graphicsView->verticalScrollBar(), &QScrollBar::valueChanged, timelineLabelView->verticalScrollBar(),
            &QScrollBar::setValue);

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

TimelineDockWidget::~TimelineDockWidget() = default;

static void initTransportIcons()
{
    Q_INIT_RESOURCE(windowicons);
}

void TimelineDockWidget::setupUi()
{
    initTransportIcons();
    setObjectName(QStringLiteral("TimelineDockWidget"));
    resize(70, 170);
    setMinimumHeight(106);
    QFont dockFont = font();
    dockFont.setPointSize(11);
    setFont(dockFont);
    setFocusPolicy(Qt::WheelFocus);
    setStyleSheet(QStringLiteral("QGraphicsView{\nbackground: palette(window);\n}\n"));
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    setWindowTitle(QStringLiteral("Timeline"));

    dockWidgetContents = new QWidget(this);
    dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    // A grid: the rows' cells take the height the dock grows by, and the names
    // column keeps its width.
    QGridLayout* formLayout = new QGridLayout(dockWidgetContents);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setHorizontalSpacing(4);
    formLayout->setVerticalSpacing(4);
    formLayout->setContentsMargins(0, 0, 0, 0);

    groupBox = new QGroupBox(dockWidgetContents);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setMinimumSize(140, 60);
    groupBox->setMaximumSize(140, 40);
    groupBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QVBoxLayout* verticalLayout = new QVBoxLayout(groupBox);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(3, 3, 3, 3);
    verticalLayout->setSpacing(0);
    QHBoxLayout* transport = new QHBoxLayout;
    transport->setObjectName(QStringLiteral("horizontalLayout_5"));
    transport->setSpacing(0);
    startButton = transportButton(groupBox, "startButton", QStringLiteral(":/images/glassPlayerStart.png"), 20, QSize(30, 30));
    startButton->setToolTip(QStringLiteral("Rewind to start of animation (current time = 0ms)"));
    startButton->setStatusTip(QStringLiteral("Stop the animation, and set current time to 0ms."));
    previousButton = transportButton(groupBox, "previousButton", QStringLiteral(":/images/glassPlayerRW.png"), 20, QSize(36, 36));
    previousButton->setToolTip(QStringLiteral("Previous Key (Shortcut:1)"));
    previousButton->setStatusTip(QStringLiteral("Skip time to previous keyframe. (shortcut: 1)"));
    playPauseButton = new RightClickableButton(groupBox);
    playPauseButton->setObjectName(QStringLiteral("playPauseButton"));
    playPauseButton->setCheckable(true);
    QIcon playIcon;
    playIcon.addFile(QStringLiteral(":/images/glassPlayerRight.png"), QSize(), QIcon::Normal, QIcon::Off);
    playIcon.addFile(QStringLiteral(":/images/glassPlayerPause.png"), QSize(), QIcon::Normal, QIcon::On);
    playPauseButton->setIcon(playIcon);
    playPauseButton->setIconSize(QSize(28, 28));
    playPauseButton->setMaximumSize(40, 40);
    playPauseButton->setStyleSheet(QStringLiteral("border-radius: 10;"));
    playPauseButton->setToolTip(QStringLiteral("Play/Pause"));
    playPauseButton->setStatusTip(QStringLiteral("Toggle animation playback or pause"));
    nextButton = transportButton(groupBox, "nextButton", QStringLiteral(":/images/glassPlayerFF.png"), 20, QSize(40, 36));
    nextButton->setToolTip(QStringLiteral("Next Key (Shortcut:2)"));
    nextButton->setStatusTip(QStringLiteral("Skip time to next keyframe. (shortcut: 2)"));
    endButton = transportButton(groupBox, "endButton", QStringLiteral(":/images/glassPlayerEnd.png"), 20, QSize(30, 30));
    endButton->setToolTip(QStringLiteral("Fast Forward to end of animation (current time = Animation Lenth ms)"));
    endButton->setStatusTip(QStringLiteral("Stop the animation, and set current time to Animation Length ms."));
    for (QWidget* button : std::initializer_list<QWidget*>{startButton, previousButton, playPauseButton, nextButton, endButton})
        transport->addWidget(button);
    verticalLayout->addLayout(transport);
    formLayout->addWidget(groupBox, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    frame = new QFrame(dockWidgetContents);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setMinimumHeight(60);
    // The control row may be squeezed rather than widen the window: showing the
    // length editors must not resize the dock (a resized view refreshes the
    // dock, which closes the editors again). Its height is fixed: the dock's spare
    // height goes below the rows, so the ruler and the rows keep their place.
    frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QVBoxLayout* frameLayout = new QVBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* controls = new QHBoxLayout;
    controls->setObjectName(QStringLiteral("horizontalLayout"));
    controls->setSpacing(4);

    magnetButton = pushButton(frame, "magnetButton", QString());
    magnetButton->setCheckable(true);
    magnetButton->setIcon(QIcon(QStringLiteral(":/images/magnet.png")));
    magnetButton->setMaximumSize(28, 25);
    magnetButton->setStyleSheet(QStringLiteral(
        "QPushButton { border: 2px solid #1e1e1e; }\n"
        "QPushButton:checked { border: 2px solid #ffa02f; }\n"
        "QPushButton:checked:hover { border: 2px solid #cf7006; }\n"
        "QPushButton:hover { padding-left: 1px; padding-top: 1px; }\n"));
    magnetOptionsButton = pushButton(frame, "magnetOptionsButton", QStringLiteral("..."));
    magnetOptionsButton->setFlat(true);
    magnetOptionsButton->setMaximumSize(22, 25);
    label_5 = plainLabel(frame, "label_5", QStringLiteral("play speed"));
    label_5->setFixedHeight(25);
    playbackSpeedSlider = new QSlider(Qt::Horizontal, frame);
    playbackSpeedSlider->setObjectName(QStringLiteral("playbackSpeedSlider"));
    playbackSpeedSlider->setRange(-600, 600);
    playbackSpeedSlider->setValue(100);
    playbackSpeedSlider->setMaximumSize(150, 25);
    playbackSpeedButton = pushButton(frame, "playbackSpeedButton", QStringLiteral("PushButton"));
    playbackSpeedButton->setMaximumHeight(23);
    playbackSpeedSpinBox = new QSpinBox(frame);
    playbackSpeedSpinBox->setObjectName(QStringLiteral("playbackSpeedSpinBox"));
    playbackSpeedSpinBox->setRange(-600, 600);
    playbackSpeedSpinBox->setSuffix(QStringLiteral("%"));
    playbackSpeedSpinBox->setAccelerated(true);
    playbackSpeedSpinBox->setMinimumWidth(60);
    label_4 = plainLabel(frame, "label_4", QStringLiteral("name"));
    label_4->setFixedHeight(25);
    animationNameButton = pushButton(frame, "animationNameButton", QStringLiteral("PushButton"));
    animationNameButton->setFixedHeight(23);
    animationNameLineEdit = new QLineEdit(frame);
    animationNameLineEdit->setObjectName(QStringLiteral("animationNameLineEdit"));
    animationNameLineEdit->setMaximumHeight(25);

    timeAndLengthWidget = new QWidget(frame);
    timeAndLengthWidget->setObjectName(QStringLiteral("timeAndLengthWidget"));
    QHBoxLayout* timeRow = new QHBoxLayout(timeAndLengthWidget);
    timeRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    timeRow->setContentsMargins(0, 0, 0, 0);
    QFrame* line = new QFrame(timeAndLengthWidget);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    label = plainLabel(timeAndLengthWidget, "label", QStringLiteral("current time:"));
    QFont bigger = font();
    bigger.setPointSize(12);
    currentTimeButton = pushButton(timeAndLengthWidget, "currentTimeButton", QStringLiteral("PushButton"));
    currentTimeButton->setFlat(true);
    // A fixed size: the text changes on every playing tick, and a button of
    // fixed size does not make the dock lay itself out again.
    currentTimeButton->setFixedSize(171, 23);
    currentTimeButton->setFont(bigger);
    currentTimeSpinBox = new QSpinBox(timeAndLengthWidget);
    currentTimeSpinBox->setObjectName(QStringLiteral("currentTimeSpinBox"));
    currentTimeSpinBox->setRange(0, 216000000);
    currentTimeSpinBox->setAccelerated(true);
    currentTimeSpinBox->setFixedHeight(25);
    label_2 = plainLabel(timeAndLengthWidget, "label_2", QStringLiteral("/"));
    label_2->setFont(bigger);
    animLengthButton = pushButton(timeAndLengthWidget, "animLengthButton", QStringLiteral("PushButton"));
    animLengthButton->setFlat(true);
    animLengthButton->setMinimumSize(171, 23);
    animLengthButton->setFont(bigger);
    animLengthSpinBox = new QSpinBox(timeAndLengthWidget);
    animLengthSpinBox->setObjectName(QStringLiteral("animLengthSpinBox"));
    animLengthSpinBox->setRange(0, 216000000);
    animLengthSpinBox->setAccelerated(true);
    stretchKeysCheckBox = new QCheckBox(QStringLiteral("stretch keys"), timeAndLengthWidget);
    stretchKeysCheckBox->setObjectName(QStringLiteral("stretchKeysCheckBox"));
    stretchKeysCheckBox->setFixedHeight(25);
    applyLengthButton = pushButton(timeAndLengthWidget, "applyLengthButton", QStringLiteral("Apply Length"));
    applyLengthButton->setFixedHeight(23);
    cancelLengthButton = pushButton(timeAndLengthWidget, "cancelLengthButton", QStringLiteral("Cancel"));
    cancelLengthButton->setMaximumHeight(23);
    QFrame* line2 = new QFrame(timeAndLengthWidget);
    line2->setObjectName(QStringLiteral("line_2"));
    line2->setFrameShape(QFrame::VLine);
    line2->setFrameShadow(QFrame::Sunken);
    for (QWidget* widget : std::initializer_list<QWidget*>{line, label, currentTimeButton, currentTimeSpinBox, label_2,
                                                           animLengthButton, animLengthSpinBox, stretchKeysCheckBox,
                                                           applyLengthButton, cancelLengthButton})
        timeRow->addWidget(widget);
    timeRow->addStretch();
    timeRow->addWidget(line2);

    loopButton = new QToolButton(frame);
    loopButton->setObjectName(QStringLiteral("loopButton"));
    loopButton->setCheckable(true);
    loopButton->setIcon(QIcon(QStringLiteral(":/images/control_repeat.png")));
    loopButton->setMinimumHeight(25);
    loopButton->setMaximumHeight(23);
    loopButton->setToolTip(QStringLiteral("Repeat Playback"));
    loopButton->setStatusTip(QStringLiteral("Toggle whether the animation is looped or not"));
    keySelectedButton = pushButton(frame, "keySelectedButton", QStringLiteral("key selected"));
    keySelectedButton->setFixedHeight(23);
    keyAllButton = pushButton(frame, "keyAllButton", QStringLiteral("key all"));
    keyAllButton->setFixedHeight(23);
    currentKeyTimeLabel = plainLabel(frame, "currentKeyTimeLabel", QStringLiteral("current key time"));
    currentKeyTimeButton = pushButton(frame, "currentKeyTimeButton", QStringLiteral("PushButton"));
    currentKeyTimeSpinBox = new QSpinBox(frame);
    currentKeyTimeSpinBox->setObjectName(QStringLiteral("currentKeyTimeSpinBox"));
    currentKeyTimeSpinBox->setRange(0, 216000000);
    playSoundPushButton = pushButton(frame, "playSoundPushButton", QString());
    playSoundPushButton->setFlat(true);
    QFrame* line3 = new QFrame(frame);
    line3->setObjectName(QStringLiteral("line_3"));
    line3->setFrameShape(QFrame::VLine);
    line3->setFrameShadow(QFrame::Sunken);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             magnetButton, magnetOptionsButton, label_5, playbackSpeedSlider, playbackSpeedButton, playbackSpeedSpinBox,
             label_4, animationNameButton, animationNameLineEdit, timeAndLengthWidget, loopButton, keySelectedButton,
             keyAllButton, currentKeyTimeLabel, currentKeyTimeButton, currentKeyTimeSpinBox, line3, playSoundPushButton})
        controls->addWidget(widget);
    controls->addStretch();
    // What the frame has over its rows goes above the controls: the ruler sits
    // right under them and right above the rows.
    frameLayout->addStretch(1);
    frameLayout->addLayout(controls);

    mainlineView = new MainlineView(frame);
    mainlineView->setObjectName(QStringLiteral("mainlineView"));
    mainlineView->setFixedHeight(30);
    mainlineView->setFocusPolicy(Qt::NoFocus);
    mainlineView->setFrameShape(QFrame::Panel);
    mainlineView->setFrameShadow(QFrame::Plain);
    mainlineView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mainlineView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frameLayout->addWidget(mainlineView);
    QHBoxLayout* below = new QHBoxLayout;
    below->setObjectName(QStringLiteral("horizontalLayout_4"));
    frameLayout->addLayout(below);
    formLayout->addWidget(frame, 0, 1);

    // The rows are made first so that they go last: their label items live in the names column's scene.
    graphicsView = new TimelineView(dockWidgetContents);
    graphicsView->setObjectName(QStringLiteral("graphicsView"));
    graphicsView->setFocusPolicy(Qt::NoFocus);
    graphicsView->setAutoFillBackground(false);
    graphicsView->setFrameShape(QFrame::Panel);
    graphicsView->setFrameShadow(QFrame::Plain);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    timelineLabelView = new TimelineLabelView(dockWidgetContents);
    timelineLabelView->setObjectName(QStringLiteral("timelineLabelView"));
    timelineLabelView->setMaximumWidth(140);
    timelineLabelView->setMinimumWidth(140);
    // Three rows under the ruler at the least.
    graphicsView->setMinimumSize(200, 80);
    timelineLabelView->setMinimumHeight(80);
    timelineLabelView->setFocusPolicy(Qt::NoFocus);
    timelineLabelView->setFrameShape(QFrame::Panel);
    timelineLabelView->setFrameShadow(QFrame::Plain);
    timelineLabelView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    timelineLabelView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    formLayout->addWidget(timelineLabelView, 1, 0);
    formLayout->addWidget(graphicsView, 1, 1);
    // The rows' views are no taller than their rows; below them the filler takes the rest.
    QWidget* belowRows = new QWidget(dockWidgetContents);
    belowRows->setObjectName(QStringLiteral("belowRows"));
    belowRows->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    formLayout->addWidget(belowRows, 2, 0, 1, 2);
    formLayout->setRowStretch(1, 1);
    formLayout->setColumnStretch(1, 1);
    setWidget(dockWidgetContents);

    const auto makeAction = [this](const char* name, const QString& text, bool checkable) {
        QAction* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(checkable);
        return action;
    };
    actionShow_sprites = makeAction("actionShow_sprites", QStringLiteral("show sprites"), true);
    actionShow_bones = makeAction("actionShow_bones", QStringLiteral("show bones"), true);
    actionShow_skins = makeAction("actionShow_skins", QStringLiteral("show skins"), true);
    actionShow_sounds = makeAction("actionShow_sounds", QStringLiteral("show sounds"), false);
    actionShow_boxes = makeAction("actionShow_boxes", QStringLiteral("show boxes"), false);
    actionShow_points = makeAction("actionShow_points", QStringLiteral("show points"), false);

    QMetaObject::connectSlotsByName(this);
    connect(playPauseButton, &RightClickableButton::rightClicked, this,
            &TimelineDockWidget::on_playPauseButton_rightClicked, Qt::UniqueConnection);
}

// Accessors.

KelxData* TimelineDockWidget::projectDocument() const
{
    // Until the window hands the document over, the canvas's own document stands in.
    return document ? document.data() : graphicsView->kelxData();
}

KelvaneCanvasScene* TimelineDockWidget::scene() const
{
    return canvasScene ? canvasScene : graphicsView->canvasScene();
}

EntityInstance* TimelineDockWidget::entityInstance() const
{
    KelxData* project = projectDocument();
    KelvaneCanvasScene* scene = project ? project->scene() : nullptr;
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
    if (!tickTimer->isActive())
        tickTimer->start();
}

void TimelineDockWidget::setPlaying(bool play)
{
    wakeTick();
    if (playPauseButton->isChecked() != play)
        playPauseButton->animateClick(100);
}

void TimelineDockWidget::refreshToEntityInstance(EntityInstance* inst)
{
    // Sub-entities the refresh brought may play on while paused.
    wakeTick();
    const bool fromView = !inst;
    if (!inst)
        inst = graphicsView->entityInstance();
    if (!inst)
        return;
    Animation* shown = inst->animation();
    if (!shown)
        return;
    animationNameButton->setText(shown->name());
    animLengthButton->setText(QString::number(shown->length()));
    on_cancelLengthButton_pressed();
    loopButton->setChecked(shown->loopingType() == 1);
    if (fromView)
        graphicsView->refreshToEntityInstance(nullptr, false);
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
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
        event->accept();
        return true;
    }
    return QDockWidget::event(event);
}

void TimelineDockWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste) && graphicsView) {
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

void TimelineDockWidget::poseAt(int time, bool updateOnions, bool anchorIk, QTime stamp, Animation* blend, double ratio)
{
    EntityInstance* instance = entityInstance();
    if (instance)
        instance->setCurrentTime(time, false, false, updateOnions, anchorIk, stamp, EntityInstance::identityInfo(),
                                 blend, ratio);
}

void TimelineDockWidget::repose()
{
    EntityInstance* instance = entityInstance();
    if (!instance)
        return;
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    instance->refresh(false, false, true, true, KelvaneSettings::lastUpdateTime, false, EntityInstance::identityInfo(),
                      nullptr, 0.0, false, nullptr);
}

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
        if (int(e2 * playbackSpeed()) != 0)
            restartPlaybackClock();
        instance->advanceTime(int(e1 * playbackSpeed()));
        return;
    }
    if (!playing) {
        EntityInstance* instance = entityInstance();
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
    if (!KelvaneSettings::lockPlaybackToSnapping)
        playbackTime = instance->currentTime(false);
    const int length = qMax(0, shown->length());
    const double advanced = playbackTime + playbackSpeed() * double(e1);
    int t = int(qBound(-2147483647.0, advanced, 2147483647.0));
    playbackTime = t;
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

    const int onionBefore = instance->onionBefore;
    const int onionAfter = instance->onionAfter;
    instance->onionBefore = 0;
    instance->onionAfter = 0;
    KelvaneSettings::lastUpdateTime = KelvaneSettings::updateStamp();
    Animation* settled = blendFromAnimation.isEmpty() ? nullptr : blendFromAnimation->animation();
    if (shown != settled) {
        if (!settled) {
            settled = shown;
            blendFromAnimation = shown->address();
        }
        if (!blendTimer->isActive()) {
            blendClockStart = Clock::now();
            blendTimer->start(int(blendDuration));
        }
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
    holdUntil = Clock::now() + 16;
    holdTimer->start(16);
}

void TimelineDockWidget::animBlender_timeout()
{
    Animation* shown = animation();
    blendFromAnimation = shown ? AddressWrapper(shown->address()) : AddressWrapper();
}

void TimelineDockWidget::on_playPauseButton_pressed()
{
    wakeTick();
    playOnce = false;
    playing = !playPauseButton->isChecked();
    restartPlaybackClock();
    EntityInstance* instance = entityInstance();
    if (playing) {
        emit requestExclusiveControl(this);
        nextButton->setEnabled(false);
        previousButton->setEnabled(false);
        timelineLabelView->setEnabled(false);
        if (instance) {
            instance->refreshIkAnchors();
            instance->previousTime = instance->currentTime(false) - 1;
        }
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
    playOnce = true;
}

void TimelineDockWidget::on_startButton_pressed()
{
    EntityInstance* instance = entityInstance();
    if (instance) {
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
        KelvaneCanvasScene* scene = KelvaneSettings::mainScene;
        if (current && scene && shown) {
            const int start = shown->indexOfMainlineKey(current);
            const int n = shown->mainlineKeyCount();
            scene->savedSelection.setToSelection(scene);
            QVector<int> ids;
            for (QGraphicsItem* item : scene->selectedItems())
                if (item->type() == ObjectGraphicsProxy::Type)
                    ids.append(static_cast<ObjectGraphicsProxy*>(item)->objectId);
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
            if (found >= 0)
                poseAt(shown->mainlineKey(found)->currentTime(), true, true, KelvaneSettings::lastUpdateTime);
        }
    } else if (mode == Step && shown) {
        const int current = instance->currentTime(false);
        const int t = next ? TimelineMath::stepNext(current, shown->length(), KelvaneSettings::snappingEnabled,
                                                    shown->snappingInterval())
                           : TimelineMath::stepPrevious(current, shown->length(), KelvaneSettings::snappingEnabled,
                                                        shown->snappingInterval());
        poseAt(t, true, true, KelvaneSettings::lastUpdateTime);
    }
    graphicsView->setHandleToTime();
    const int vertical = graphicsView->verticalScrollBar()->value();
    graphicsView->ensureVisible(graphicsView->handle(), 50, 50);
    graphicsView->verticalScrollBar()->setValue(vertical);
    mainlineView->viewport()->repaint();
    numpadShiftPending = false;
}

void TimelineDockWidget::on_currentTimeButton_pressed()
{
    EntityInstance* instance = entityInstance();
    Animation* shown = animation();
    if (shown && instance) {
        currentTimeSpinBox->setMaximum(qMax(0, shown->length()));
        currentTimeSpinBox->setValue(instance->currentTime(false));
        currentTimeSpinBox->setFocus();
        currentTimeSpinBox->selectAll();
    }
    currentTimeButton->hide();
    currentTimeSpinBox->show();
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
    playbackSpeedButton->setText(QString::number(playbackSpeedPercent) + QStringLiteral("%"));
}

void TimelineDockWidget::on_playbackSpeedSpinBox_valueChanged(int)
{
    playbackSpeedPercent = playbackSpeedSpinBox->value();
    if (playbackSpeedSlider->value() != playbackSpeedPercent)
        playbackSpeedSlider->setValue(playbackSpeedPercent);
}

void TimelineDockWidget::on_playbackSpeedButton_pressed()
{
    playbackSpeedButton->hide();
    playbackSpeedSpinBox->setValue(playbackSpeedPercent);
    playbackSpeedSpinBox->show();
}

void TimelineDockWidget::on_playbackSpeedSpinBox_editingFinished()
{
    on_playbackSpeedSpinBox_valueChanged(playbackSpeedSpinBox->value());
    playbackSpeedButton->show();
    playbackSpeedSpinBox->hide();
}

void TimelineDockWidget::on_playSoundPushButton_pressed()
{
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
    if (!animationNameLineEdit->isVisible()) {
        animationNameButton->show();
        return;
    }
    animationNameLineEdit->hide();
    Animation* shown = animation();
    const QString text = animationNameLineEdit->text();
    KelxData* document = projectDocument();
    if (!shown || !document || !document->undoStack() || text == shown->name()) {
        animationNameButton->show();
        return;
    }
    Entity* entity = shown->parentEntity();
    const QString newName = entity ? uniqueName(text, entity->animationNames(-1)) : text;
    QUndoStack* stack = document->undoStack();
    stack->beginMacro(QStringLiteral("Animation '") + shown->name() + QStringLiteral("' name changed to ") + newName
                      + QStringLiteral("."));
    stack->push(new ChangeAnimationProperyCommand(shown, 0, newName));
    stack->endMacro();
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
    animLengthSpinBox->setFocus();
    animLengthSpinBox->selectAll();
    stretchKeysCheckBox->show();
    applyLengthButton->show();
    animLengthSpinBox->show();
    cancelLengthButton->show();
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
    if (stretchKeysCheckBox->isChecked() && AnimationPropertiesDialog::refuseStretch(shown, newLength))
        return;
    QUndoStack* stack = document->undoStack();
    const int oldLength = shown->length();
    stack->beginMacro(QStringLiteral("Animation '") + shown->name() + QStringLiteral("' length changed."));
    if (!stretchKeysCheckBox->isChecked()) {
        graphicsView->truncateAnimationLength(newLength);
        if ((shown = animation()))
            stack->push(new ChangeAnimationProperyCommand(shown, 1, newLength));
    } else {
        // From a length of 0 there is nothing to scale: only the length changes.
        const bool stretch = AnimationPropertiesDialog::canStretch(shown, newLength);
        stack->push(new ChangeAnimationProperyCommand(shown, 1, newLength));
        if (stretch) {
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
    stack->endMacro();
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
    stack->beginMacro(QStringLiteral("animation \"") + shown->name() + QStringLiteral("\" changed to ")
                      + (checked ? QStringLiteral("looping") : QStringLiteral("nonlooping")));
    const KeySelectionCommand::Selection before = graphicsView->rowAccess()->overallSelection(false);
    const KeySelectionCommand::Selection after = graphicsView->rowAccess()->overallSelection(true);
    stack->push(new RefreshTimelineCommand(document, false));
    stack->push(new ObjectSelectionCommand(canvasScene, false, false, true));
    stack->push(new KeySelectionCommand(graphicsView, before, false));
    stack->push(new ChangeAnimationProperyCommand(shown, 2, checked ? 1 : 0));
    if (!checked) {
        MainlineKey* first = shown->mainlineKeyCount() > 0 ? shown->mainlineKey(0) : nullptr;
        const int firstId = first ? first->id() : -1;
        shown->deleteEmptyTimelines(true);
        first = firstId >= 0 ? shown->mainlineKeyFromId(firstId) : nullptr;
        if (first) {
            // Every object the first key shows gets a key there: a copy of its
            // last key, as an undo step of its own inside the macro.
            QVector<Timeline*> needing;
            for (int r = 0; r < first->refCount(); ++r) {
                ObjectRef* ref = first->ref(r);
                if (!ref || ref->timelineKey(true, false, false))
                    continue;
                Timeline* timeline = ref->timeline();
                if (timeline && timeline->keyCount() > 0 && !needing.contains(timeline))
                    needing.append(timeline);
            }
            for (Timeline* timeline : needing) {
                TimelineKey* last = timeline->key(timeline->keyCount() - 1);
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
    stack->endMacro();
}

namespace {

// The keying as one named undo step: the timeline refreshes and the key
// selection is put back around it on undo and redo.
template <typename Keying>
void keyingStep(TimelineView* view, KelxData* target, const QString& name, Keying keying)
{
    QUndoStack* stack = target->undoStack();
    stack->beginMacro(name);
    const KeySelectionCommand::Selection before = view->rowAccess()->overallSelection(false);
    const KeySelectionCommand::Selection after = view->rowAccess()->overallSelection(true);
    stack->push(new RefreshTimelineCommand(target, false));
    stack->push(new KeySelectionCommand(view, before, false));
    keying();
    stack->push(new KeySelectionCommand(view, after, true));
    stack->push(new RefreshTimelineCommand(target, true));
    stack->endMacro();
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
    magnetButton->setChecked(KelvaneSettings::snappingEnabled);
}

void TimelineDockWidget::on_magnetOptionsButton_clicked()
{
    SnappingOptionsDialog* dialog = new SnappingOptionsDialog(this, animation());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SnappingOptionsDialog::snappingSettingChanged, this, &TimelineDockWidget::on_snappingEnabledChanged);
    dialog->open();
}

void TimelineDockWidget::on_magnetButton_clicked(bool newSnappingEnabled)
{
    KelvaneSettings::snappingEnabled = newSnappingEnabled;
    KelvaneSettings::emitRefreshVariables();
}
