/*
 * Checks the variable table on its own, without the editor around it. Each test fills a shown
 * table from the same small set of definitions and keys, acts on it with real mouse and key
 * events, and reads back either the cells or the signals the table sent. Rows are looked up by
 * uid, because sorting and refilling move them. The listeners mostly just record, so the model
 * stays as it was built and any change in the cells comes from the table itself.
 */
#include <QHeaderView>
#include <QtTest>

#include "variableeditorfixture.h"
#include "variables/ui/variabletablewidget.h"

using namespace VariableEditing;

namespace {

// Three definitions, uids 3 (int), 8 (float) and 12 (string), named so that
// sorting by name reverses them; keys at 200 for uids 3 and 12.
struct Variables
{
    Variables()
    {
        definitions.addValInfoWithoutUndo(QStringLiteral("c_count"), 1, VAR_INT, 3);
        definitions.addValInfoWithoutUndo(QStringLiteral("b_speed"), 0.5, VAR_FLOAT, 8);
        definitions.addValInfoWithoutUndo(QStringLiteral("a_label"), QStringLiteral("x"), VAR_STRING, 12);
        holder.setValsToCollection(definitions);
        keyValue(holder, LineId(VAR_INT, 3), 200, 7);
        keyValue(holder, LineId(VAR_STRING, 12), 200, QStringLiteral("walk"));
        // The float is keyed at 300 alone, so the times 200 and 300 pick disjoint rows and a time
        // between them, such as 250, picks none.
        keyValue(holder, LineId(VAR_FLOAT, 8), 300, 2.0);
    }
    ValInfoCollection definitions;
    ValueLineHolder holder;
};

struct ShownTable
{
    // The window is activated because the tests send keys to whatever has the focus, and
    // typeIntoCell finds the cell's editor through QApplication::focusWidget().
    ShownTable()
    {
        table.setSortingEnabled(true);
        table.resize(700, 300);
        table.show();
        QApplication::setActiveWindow(&table);
    }
    VariableTableWidget table;
};

// Counts the table's four reports.
void countReports(VariableTableWidget* table, int* count)
{
    // The lambdas drop the signal's arguments: the caller wants to know that something was
    // reported, not what.
    QObject::connect(table, &VariableTableWidget::nameChanged, table, [count] { ++*count; });
    QObject::connect(table, &VariableTableWidget::valueChanged, table, [count] { ++*count; });
    QObject::connect(table, &VariableTableWidget::defaultValueChanged, table, [count] { ++*count; });
    QObject::connect(table, &VariableTableWidget::activeChanged, table, [count] { ++*count; });
}

}

class TestVariableTable : public QObject
{
    Q_OBJECT

private slots:
    // Definitions only tick no box and enable no value; with keys, exactly
    // the rows keyed at the time are ticked and editable. Filling reports nothing.
    void fill_data()
    {
        // The expected text lists the uids in the fixed order 3, 8, 12, with "-" for a row whose
        // value is disabled and "on" plus the value for an enabled one. At 200 the int key 7 gives
        // "3: on 7"; at 300 the float key 2.0 prints as "on 2".
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<int>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("definitions only") << false << 200 << "3: - | 8: - | 12: -";
        QTest::newRow("keys at 200") << true << 200 << "3: on 7 | 8: - | 12: on walk";
        QTest::newRow("keys at 300") << true << 300 << "3: - | 8: on 2 | 12: -";
        QTest::newRow("no key at 250") << true << 250 << "3: - | 8: - | 12: -";
    }
    void fill()
    {
        QFETCH(bool, withKeys);
        QFETCH(int, time);
        QFETCH(QString, expected);
        Variables variables;
        ShownTable shown;
        VariableTableWidget& table = shown.table;
        // Before the first fill the table has no time, and -1 stands for that.
        QCOMPARE(table.currentTime(), -1);
        QCOMPARE(table.lineTimeId(0).time, -1);
        int reports = 0;
        countReports(&table, &reports);
        // A fill over a filled table is a fill all the same.
        for (int i = 0; i < 2; ++i) {
            if (withKeys)
                table.setModelToValues(&variables.definitions, &variables.holder, time);
            else
                table.setModelToValues(&variables.definitions);
        }
        // Connected before the first fill, so this covers both the fill of an empty table and the
        // fill over existing rows.
        QCOMPARE(reports, 0);

        QCOMPARE(table.rowCount(), 3);
        QStringList rows;
        // Looking rows up by uid keeps the expected text independent of the order in which the
        // table shows them.
        for (int uid : {3, 8, 12}) {
            const int row = rowOfId(&table, uid);
            QVERIFY(row >= 0);
            // Every cell of the row belongs to the row's variable.
            QCOMPARE(table.name(row), variables.definitions.nameFromId(uid));
            QCOMPARE(table.varType(row), variables.definitions.infoFromId(uid).lineType());
            // The enabled flag of the value cell and the tick must agree: a value can be edited
            // exactly where a key exists at the time.
            const bool editable = table.item(row, VariableTableWidget::ValueColumn)->flags() & Qt::ItemIsEnabled;
            QCOMPARE(table.activeInKey(row), editable);
            rows << QStringLiteral("%1: %2").arg(uid).arg(
                editable ? QStringLiteral("on ") + table.val(row).toString() : QStringLiteral("-"));
        }
        QCOMPARE(rows.join(QStringLiteral(" | ")), expected);
        // Without a holder there are no keys to show, so both columns go away. With one they stay
        // even when no row is keyed, as at 250.
        QCOMPARE(table.isColumnHidden(VariableTableWidget::ValueColumn), !withKeys);
        QCOMPARE(table.isColumnHidden(VariableTableWidget::ActiveColumn), !withKeys);
        QVERIFY(table.isColumnHidden(VariableTableWidget::IdColumn));
        QVERIFY(table.isColumnHidden(VariableTableWidget::TypeIdColumn));
        QVERIFY(table.horizontalHeader()->isVisible());
        QCOMPARE(table.horizontalHeaderItem(VariableTableWidget::DefaultColumn)->text(),
                 QStringLiteral("default value"));
        QVERIFY(table.isSortingEnabled());
    }

    // Filling from a collection without definitions must still leave the header labelled and
    // visible, not just a table with no rows.
    void emptyCollection()
    {
        ValInfoCollection none;
        ShownTable shown;
        shown.table.setModelToValues(&none);
        QCOMPARE(shown.table.rowCount(), 0);
        QVERIFY(shown.table.horizontalHeader()->isVisible());
        QCOMPARE(shown.table.horizontalHeaderItem(VariableTableWidget::NameColumn)->text(), QStringLiteral("name"));
    }

    // After the user sorts by name (which reverses the rows), each edit made
    // in a cell names the variable of the edited row, with the new value as text.
    void editsNameTheRowsVariable_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The expected report reads kind, line type, uid, time for values, and text: "value
        // 4/3@200 9" is the line of type 4 (VAR_INT prints as 4) with uid 3 at time 200, given the
        // text 9. Names and defaults belong to the definition, not to a key, so they carry no
        // time.
        QTest::newRow("name") << 3 << int(VariableTableWidget::NameColumn) << "total" << "name 4/3 total";
        QTest::newRow("value") << 3 << int(VariableTableWidget::ValueColumn) << "9" << "value 4/3@200 9";
        QTest::newRow("float default") << 8 << int(VariableTableWidget::DefaultColumn) << "2.5"
                                       << "default 5/8 2.5";
        QTest::newRow("string value") << 12 << int(VariableTableWidget::ValueColumn) << "run"
                                      << "value 3/12@200 run";
        // Typed text travels whole: no rounding, no dropped point.
        QTest::newRow("float default 0.001") << 8 << int(VariableTableWidget::DefaultColumn) << "0.001"
                                             << "default 5/8 0.001";
        QTest::newRow("int value 1.5") << 3 << int(VariableTableWidget::ValueColumn) << "1.5"
                                       << "value 4/3@200 1.5";
        QTest::newRow("int default 1.5") << 3 << int(VariableTableWidget::DefaultColumn) << "1.5"
                                         << "default 4/3 1.5";
        // Confirmed untouched: no report.
        QTest::newRow("default left as it was") << 8 << int(VariableTableWidget::DefaultColumn) << "" << "";
    }
    void editsNameTheRowsVariable()
    {
        QFETCH(int, uid);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        Variables variables;
        ShownTable shown;
        VariableTableWidget& table = shown.table;
        table.setModelToValues(&variables.definitions, &variables.holder, 200);
        QHeaderView* header = table.horizontalHeader();
        // A point 5 pixels into the name section, in viewport coordinates, so the click also lands
        // right when the header is scrolled.
        const QPoint nameHeader(header->sectionViewportPosition(VariableTableWidget::NameColumn) + 5, 5);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameHeader);
        // A click on a section that is already the sort column flips the order, so a second click
        // is needed if the first one ended in descending order.
        if (header->sortIndicatorOrder() != Qt::AscendingOrder)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, nameHeader);
        QCOMPARE(table.name(0), QStringLiteral("a_label"));
        QCOMPARE(table.name(2), QStringLiteral("c_count"));
        // The editor fills again after every change, into the sorted table.
        table.setModelToValues(&variables.definitions, &variables.holder, 200);
        QCOMPARE(table.name(0), QStringLiteral("a_label"));
        // Taken after the sort and the refill: uid 3 was defined first but is now in row 2, so a
        // table that mixed up row and definition order would report the wrong variable.
        const int row = rowOfId(&table, uid);

        QStringList reports;
        connect(&table, &VariableTableWidget::nameChanged, this, [&](LineId id, QString name) {
            reports << QStringLiteral("name %1/%2 %3").arg(id.type).arg(id.id).arg(name);
        });
        connect(&table, &VariableTableWidget::valueChanged, this, [&](LineTimeId id, QVariant value) {
            // The value has to arrive as a string even for int and float lines; a table that
            // converted it would turn 1.5 in an int cell into something else. A failed compare
            // leaves just this lambda, so the report is then missing from the list as well.
            QCOMPARE(value.userType(), int(QMetaType::QString));
            reports << QStringLiteral("value %1/%2@%3 %4").arg(id.type).arg(id.id).arg(id.time).arg(value.toString());
        });
        connect(&table, &VariableTableWidget::defaultValueChanged, this, [&](LineId id, QVariant value) {
            QCOMPARE(value.userType(), int(QMetaType::QString));
            reports << QStringLiteral("default %1/%2 %3").arg(id.type).arg(id.id).arg(value.toString());
        });
        typeIntoCell(&table, table.model()->index(row, column), typed);
        QCOMPARE(reports, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // Space on a row ticks or clears its box; the report names the row's line at the time.
    void tickingReportsTheRowsLine()
    {
        Variables variables;
        ShownTable shown;
        VariableTableWidget& table = shown.table;
        table.setModelToValues(&variables.definitions, &variables.holder, 200);
        table.sortByColumn(VariableTableWidget::NameColumn, Qt::AscendingOrder);
        QStringList reports;
        connect(&table, &VariableTableWidget::activeChanged, this, [&](LineTimeId id, bool active) {
            reports << QStringLiteral("%1/%2@%3 %4").arg(id.type).arg(id.id).arg(id.time).arg(active);
        });
        // Uid 8 has no key at 200, so Space ticks it and reports 1; uid 3 has one, so Space clears
        // it and reports 0.
        for (int uid : {8, 3}) {
            const int row = rowOfId(&table, uid);
            table.setFocus();
            // Space toggles the box of the current cell, so the current column matters as much as
            // the row.
            table.setCurrentCell(row, VariableTableWidget::ActiveColumn);
            QTest::keyClick(&table, Qt::Key_Space);
        }
        QCOMPARE(reports, (QStringList{QStringLiteral("5/8@200 1"), QStringLiteral("4/3@200 0")}));
    }

    // A listener that fills the table again from inside the report (as the
    // editor does), the rows sorted by the edited column, leaves the table
    // whole and showing the model (run under AddressSanitizer).
    void refillInsideTheReport_data()
    {
        // Both ways of changing a row are tried: committing a cell editor, and toggling a box
        // directly from the keyboard.
        QTest::addColumn<bool>("tick");
        QTest::newRow("value cell") << false;
        QTest::newRow("check box") << true;
    }
    void refillInsideTheReport()
    {
        QFETCH(bool, tick);
        Variables variables;
        ShownTable shown;
        VariableTableWidget& table = shown.table;
        table.setModelToValues(&variables.definitions, &variables.holder, 200);
        int reports = 0;
        // The holder is deliberately left unchanged, so the refill has to bring back the old
        // state. If filling sent a report of its own, this would call itself again and the count
        // would pass 1.
        auto refill = [&] {
            ++reports;
            table.setModelToValues(&variables.definitions, &variables.holder, 200);
        };
        connect(&table, &VariableTableWidget::valueChanged, this, refill);
        connect(&table, &VariableTableWidget::activeChanged, this, refill);
        table.sortByColumn(tick ? 0 : 3, Qt::DescendingOrder);
        const int row = rowOfId(&table, 3);
        if (tick) {
            table.setFocus();
            table.setCurrentCell(row, VariableTableWidget::ActiveColumn);
            QTest::keyClick(&table, Qt::Key_Space);
        } else {
            typeIntoCell(&table, table.model()->index(row, VariableTableWidget::ValueColumn), QStringLiteral("9"));
        }
        QCOMPARE(reports, 1);
        // The model still holds the key 7 at 200, so neither the typed 9 nor the cleared box may
        // survive the refill. The row is looked up again on each try because it can move, and the
        // wait allows for a refill that finishes later.
        QTRY_VERIFY(table.activeInKey(rowOfId(&table, 3))
                    && table.val(rowOfId(&table, 3)).toString() == QLatin1String("7"));
        // Checked again because the wait ran the event loop, where a late second report could have
        // arrived.
        QCOMPARE(reports, 1);
    }

    // Highlighting makes the variable's row current. The table is filled without keys here, so the
    // current column is one that is hidden, which must not stop the row from being found.
    void highlightId()
    {
        Variables variables;
        ShownTable shown;
        VariableTableWidget& table = shown.table;
        table.setModelToValues(&variables.definitions);
        table.highlightId(8);
        QCOMPARE(table.id(table.currentRow()), 8);
        QCOMPARE(table.currentColumn(), int(VariableTableWidget::ActiveColumn));
        // No variable has uid 99; an unknown uid leaves the current row where it was.
        table.highlightId(99);
        QCOMPARE(table.id(table.currentRow()), 8);
        // Rows and columns without cells answer the neutral values.
        QCOMPARE(table.id(7), LineId::NO_ID);
        QCOMPARE(table.varType(7), VAR_INVALID);
        QVERIFY(!table.val(7).isValid());
        QCOMPARE(table.lineTimeId(7).id, LineId::NO_ID);
    }
};

QTEST_MAIN(TestVariableTable)
#include "tst_variabletable.moc"
