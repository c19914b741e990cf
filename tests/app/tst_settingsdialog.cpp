/*
 * Drives the settings dialog as a user would, with key presses and mouse clicks, and compares what
 * it shows with what ends up in QSettings, in the KelvaneSettings statics and in the main window's
 * autosave timer. The interval test builds the dialog itself and shows it without blocking. The
 * other two open it modally from the main window's action, so their checks run in a handler that
 * has to be registered before the action is triggered. Data functions feed the rows to the test
 * function of the same name.
 */
#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "app/kelvanesettingsdialog.h"
#include "app/kelvanewindow.h"
#include "document/kelxdata.h"
#include "app/timeintervalwidget.h"
#include "app/twodigitspinbox.h"
#include "support/editorstart.h"
#include "support/nextmodal.h"
#include "support/testsupport.h"

// The settings window: its hours-and-minutes editor, what it shows and stores,
// and the autosave timer it sets.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others, so the settings are isolated before a test reads
    // or writes them.
    void initTestCase() { TestSupport::isolateSettings(); }

    // A stored interval opens as hours and minutes; a step on a box carries
    // between them; Save Settings stores the minutes shown.
    void intervalEditor_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("hours");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<int>("saved");
        // 125 minutes is 2 * 60 + 5; key 0 means that no key is pressed, so this row only loads
        // and saves.
        QTest::newRow("2 hrs 05") << 125 << QString() << 0 << 2 << "05min" << 125;
        QTest::newRow("nothing is one minute") << 0 << QString() << 0 << 0 << "01min" << 1;
        // 3000 minutes would be 50 hours; the editor shows 48:00 and saves 48 * 60 = 2880.
        QTest::newRow("hours stop at 48") << 3000 << QString() << 0 << 48 << "00min" << 2880;
        // 2939 is 48 * 60 + 59. A carry would give 49:00, beyond the hour limit, so the result is
        // 48:00, less than before the step.
        QTest::newRow("48:59 up") << 2939 << "minutes" << int(Qt::Key_Up) << 48 << "00min" << 2880;
        QTest::newRow("1:59 up") << 119 << "minutes" << int(Qt::Key_Up) << 2 << "00min" << 120;
        QTest::newRow("1:00 down") << 60 << "minutes" << int(Qt::Key_Down) << 0 << "59min" << 59;
        // 0:00 is not a valid interval, so a step down from one minute changes nothing.
        QTest::newRow("0:01 down") << 1 << "minutes" << int(Qt::Key_Down) << 0 << "01min" << 1;
        // Taking the hour from 1:00 would leave 0:00, so the minutes rise to 1 instead.
        QTest::newRow("hours to 0 at 00") << 60 << "hours" << int(Qt::Key_Down) << 0 << "01min" << 1;
        QTest::newRow("hours up keep minutes") << 61 << "hours" << int(Qt::Key_Up) << 2 << "01min" << 121;
    }
    void intervalEditor()
    {
        QFETCH(int, stored);
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(int, hours);
        QFETCH(QString, minutes);
        QFETCH(int, saved);
        // The statics are set before the dialog is built, so that it opens on them.
        KelvaneSettings::autoSaveInterval = stored;
        KelvaneSettings::autoSaveEnabled = true;
        KelvaneSettingsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A widget on a hidden tab page cannot take the focus, so the autosave page comes to the
        // front before a key is sent.
        dialog.tabWidget->setCurrentWidget(dialog.autoSaveTab);
        TimeIntervalWidget* interval = dialog.timeIntervalWidget;
        // Rows that name no box fall through to the minute box, which does no harm because their
        // key is 0 and nothing is pressed.
        QSpinBox* target = box == QLatin1String("hours") ? interval->hourSpinBox : interval->minuteSpinBox;
        if (key) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        }
        QCOMPARE(interval->hourSpinBox->value(), hours);
        // The text is compared, not the value, so that the leading zero and the "min" suffix are
        // checked too.
        QCOMPARE(interval->minuteSpinBox->text(), minutes);
        QTest::mouseClick(dialog.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Saving has to reach both the stored settings and the copy the running program uses.
        QCOMPARE(QSettings().value(QStringLiteral("autoSaveInterval")).toInt(), saved);
        QCOMPARE(KelvaneSettings::autoSaveInterval, saved);
    }

    // "Settings..." opens on the stored choices; Save Settings stores them and
    // restarts or stops the autosave timer at once.
    void fromTheEditMenu_data()
    {
        QTest::addColumn<int>("updateCheck");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("savedUpdateCheck");
        // 0 stands for a user who was never asked. The dialog shows that as "never", so saving
        // without touching the radio buttons turns 0 into 3.
        QTest::newRow("never asked, autosave turned off") << 0 << true << "updateCheckNeverRadio" << 3;
        QTest::newRow("stable, autosave turned on") << 1 << false << "updateCheckStableRadio" << 1;
        QTest::newRow("stable or beta") << 2 << true << "updateCheckAllRadio" << 2;
    }
    void fromTheEditMenu()
    {
        QFETCH(int, updateCheck);
        QFETCH(bool, autoSave);
        QFETCH(QString, checked);
        QFETCH(int, savedUpdateCheck);
        EditorStart start({QStringLiteral("none")}, {{QStringLiteral("updateCheckSettings"), updateCheck},
                                                     {QStringLiteral("autoSaveEnabled"), autoSave},
                                                     {QStringLiteral("autoSaveInterval"), 125}});
        KelvaneWindow* window = start.window;
        QCOMPARE(window->autoSaveTimer->isActive(), autoSave);
        bool ran = false;
        QObject scope;
        // Registered before the trigger below, because the modal dialog keeps trigger() from
        // returning until it is closed.
        onNextModal<KelvaneSettingsDialog>(&scope, [&](KelvaneSettingsDialog* dialog) {
            ran = true;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Kelvane Settings"));
            QCOMPARE(dialog->tabWidget->currentIndex(), 0);
            QRadioButton* radio = dialog->findChild<QRadioButton*>(checked);
            QVERIFY(radio && radio->isChecked());
            QCOMPARE(dialog->autoSaveGroupBox->isChecked(), autoSave);
            dialog->tabWidget->setCurrentWidget(dialog->autoSaveTab);
            dialog->autoSaveGroupBox->setFocus();
            // Space toggles a checkable group box that has the focus, and with it the enabled
            // state of the widgets inside, which the interval check below relies on.
            QTest::keyClick(dialog->autoSaveGroupBox, Qt::Key_Space);
            QCOMPARE(dialog->autoSaveGroupBox->isChecked(), !autoSave);
            QCOMPARE(dialog->timeIntervalWidget->isEnabled(), !autoSave);
            QPushButton* save = dialog->buttonBox->button(QDialogButtonBox::Ok);
            QCOMPARE(save->text(), QStringLiteral("Save Settings"));
            QTest::mouseClick(save, Qt::LeftButton);
        });
        window->actionSettings->trigger();
        // The checks above sit in the handler, so without this flag a dialog that failed to open
        // would pass them unseen.
        QVERIFY(ran);
        QVERIFY(!window->settingsDialog);
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("updateCheckSettings")).toInt(), savedUpdateCheck);
        QCOMPARE(settings.value(QStringLiteral("autoSaveEnabled")).toBool(), !autoSave);
        QCOMPARE(settings.value(QStringLiteral("autoSaveInterval")).toInt(), 125);
        QCOMPARE(window->autoSaveTimer->isActive(), !autoSave);
        // Only the row that ends with autosave on has a running timer to measure: 125 minutes is
        // 7,500,000 ms.
        if (!autoSave)
            QCOMPARE(window->autoSaveTimer->interval(), 125 * 60000);
    }

    // The autosave note names the file that autosave writes beside a project, for a
    // .kelj project as for a .kelx one.
    void autoSaveNoteNamesTheWrittenFile()
    {
        EditorStart start;
        QStringList notes;
        QObject scope;
        onNextModal<KelvaneSettingsDialog>(&scope, [&](KelvaneSettingsDialog* dialog) {
            for (QLabel* label : dialog->autoSaveTab->findChildren<QLabel*>())
                notes << label->text();
        });
        start.window->actionSettings->trigger();
        // Joined into one string, so it does not matter which label on the page carries the file
        // name.
        const QString note = notes.join(QLatin1Char(' '));
        for (const QString& project : {QStringLiteral("/p/projectName.kelj"), QStringLiteral("/p/projectName.kelx")}) {
            // The expected name comes from the function that names the autosave file, not from a
            // literal, so the note has to follow if the naming changes.
            const QString written =
                QFileInfo(KelvaneWindow::autoSaveFileName(project, QStringLiteral("/p/"))).fileName();
            QVERIFY2(note.contains(written), qPrintable(note));
        }
        QVERIFY2(!note.contains(QStringLiteral(".auto.")), qPrintable(note));
    }
};

// Supplies main() with a QApplication; the moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
