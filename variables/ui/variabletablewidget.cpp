/*
 * Shows one variable definition per row, with its value and key state at a given time when a line
 * holder is supplied, and reports edits as signals without changing the model. Each fill runs
 * between beginFill() and endFill(), which keep signals and sorting off. Hidden id and type cells
 * identify the row, so an edit finds its variable even after sorting.
 */
#include "variables/ui/variabletablewidget.h"

#include <QHeaderView>

#include "variables/ui/variablevaluedelegate.h"
#include "variables/valinfocollection.h"
#include "variables/valuelineholder.h"

namespace {

QTableWidgetItem* newCell(const QVariant& value, Qt::ItemFlags flags)
{
    QTableWidgetItem* cell = new QTableWidgetItem;
    cell->setData(Qt::DisplayRole, value);
    cell->setFlags(flags);
    return cell;
}

}

VariableTableWidget::VariableTableWidget(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(ColumnCount);
    setHorizontalHeaderLabels(columnLabels());
    hideColumn(IdColumn);
    hideColumn(TypeIdColumn);
    // The cells hold numbers, but are edited as the text that the receiver converts.
    VariableValueDelegate* values = new VariableValueDelegate(this);
    setItemDelegateForColumn(ValueColumn, values);
    setItemDelegateForColumn(DefaultColumn, values);
    connect(this, &QTableWidget::cellChanged, this, &VariableTableWidget::on_cellChanged);
}

QStringList VariableTableWidget::columnLabels()
{
    return {QStringLiteral("active in key"), QStringLiteral("name"),         QStringLiteral("id"),
            QStringLiteral("current value"), QStringLiteral("default value"), QStringLiteral("type"),
            QStringLiteral("type id")};
}

// Each call needs its endFill(), and the pairs must not be nested: the saved sorting flag is a
// single member, and endFill() unblocks the signals unconditionally.
void VariableTableWidget::beginFill(int rows)
{
    blockSignals(true);
    // Unsorted while the cells go in, so that every cell lands in its definition's row.
    sortingWasEnabled = isSortingEnabled();
    setSortingEnabled(false);
    clear();
    setRowCount(rows);
}

void VariableTableWidget::endFill()
{
    // clear() in beginFill() removed the header texts along with the cells, so they are set again
    // on each fill.
    setHorizontalHeaderLabels(columnLabels());
    horizontalHeader()->setVisible(true);
    // Turning sorting on sorts at once, so it waits until the rows are complete, and it comes
    // before the signals are released.
    setSortingEnabled(sortingWasEnabled);
    blockSignals(false);
}

// Hides the value and key columns, which mean nothing without a time. The other overload does not
// show them again, so one table should stay with one overload.
void VariableTableWidget::setModelToValues(ValInfoCollection* collection)
{
    const int rows = collection ? collection->infoCount() : 0;
    beginFill(rows);
    for (int i = 0; i < rows; ++i)
        setRowToValInfo(i, collection->infoFromIndex(i), nullptr, QVariant());
    hideColumn(ValueColumn);
    hideColumn(ActiveColumn);
    endFill();
}

void VariableTableWidget::setModelToValues(ValInfoCollection* collection, ValueLineHolder* holder, int atTime)
{
    const int rows = collection ? collection->infoCount() : 0;
    beginFill(rows);
    // Set before the rows are filled, because lineTimeId() combines it with the row's cells to
    // look up the key, and later edits report it as their time.
    time = atTime;
    for (int i = 0; i < rows; ++i) {
        const ValInfo info = collection->infoFromIndex(i);
        const QVariant value = holder ? holder->valueFromTime(LineId(info), time) : QVariant();
        setRowToValInfo(i, info, holder, value);
    }
    endFill();
}

void VariableTableWidget::setRowToValInfo(int row, ValInfo info, ValueLineHolder* holder, QVariant currentValue)
{
    const Qt::ItemFlags readOnly = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Qt::ItemFlags editable = readOnly | Qt::ItemIsEditable;
    setItem(row, IdColumn, newCell(info.uid(), readOnly));
    setItem(row, NameColumn, newCell(info.name, editable));
    setItem(row, TypeColumn, newCell(varTypeToString(info.lineType()), readOnly));
    setItem(row, TypeIdColumn, newCell(int(info.lineType()), readOnly));
    // Read back from the cells just placed.
    const bool keyed = holder && holder->key(lineTimeId(row));
    // Without a key the cell lacks ItemIsEnabled, so Qt greys it out and opens no editor even
    // though the editable flag is set. Ticking the key box comes first.
    setItem(row, ValueColumn,
            newCell(currentValue, keyed ? editable : Qt::ItemIsSelectable | Qt::ItemIsEditable));
    setItem(row, DefaultColumn, newCell(info.defaultVariant(), editable));
    QTableWidgetItem* active = new QTableWidgetItem;
    active->setCheckState(keyed ? Qt::Checked : Qt::Unchecked);
    setItem(row, ActiveColumn, active);
}

QString VariableTableWidget::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

QString VariableTableWidget::name(int row) const
{
    return cellText(row, NameColumn);
}

// A missing cell gives empty text, which fails to parse, so the result is NO_ID and not a 0 that
// could pass for a uid.
int VariableTableWidget::id(int row) const
{
    bool ok = false;
    const int uid = cellText(row, IdColumn).toInt(&ok);
    return ok ? uid : LineId::NO_ID;
}

// A missing cell gives an invalid variant, while an empty one gives an empty string, which is a
// legitimate text value.
QVariant VariableTableWidget::val(int row) const
{
    return item(row, ValueColumn) ? QVariant(cellText(row, ValueColumn)) : QVariant();
}

QVariant VariableTableWidget::defaultVal(int row) const
{
    return item(row, DefaultColumn) ? QVariant(cellText(row, DefaultColumn)) : QVariant();
}

VarType VariableTableWidget::varType(int row) const
{
    bool ok = false;
    const int code = cellText(row, TypeIdColumn).toInt(&ok);
    return ok ? VarType(code) : VAR_INVALID;
}

bool VariableTableWidget::activeInKey(int row) const
{
    const QTableWidgetItem* cell = item(row, ActiveColumn);
    return cell && cell->checkState() == Qt::Checked;
}

LineTimeId VariableTableWidget::lineTimeId(int row) const
{
    // Both cells must exist before the row can name a line. While a row is being filled, that
    // holds only once its id and type id cells are placed.
    if (!item(row, IdColumn) || !item(row, TypeIdColumn))
        return LineTimeId(VAR_INVALID, LineId::NO_ID, time);
    return LineTimeId(varType(row), id(row), time);
}

void VariableTableWidget::highlightId(int uid)
{
    // Searches by uid because sorting can put a definition in any row. An unknown uid leaves the
    // current cell alone.
    for (int row = 0; row < rowCount(); ++row) {
        if (id(row) != uid)
            continue;
        setCurrentCell(row, ActiveColumn);
        scrollTo(model()->index(row, ActiveColumn), QAbstractItemView::EnsureVisible);
        return;
    }
}

void VariableTableWidget::on_cellChanged(int row, int column)
{
    // A listener may fill the table again while it is told: nothing of the
    // row is read after the signal.
    const LineTimeId lineAndTime = lineTimeId(row);
    switch (column) {
    case NameColumn: emit nameChanged(lineAndTime.lineId(), name(row)); break;
    case ValueColumn: emit valueChanged(lineAndTime, val(row)); break;
    case DefaultColumn: emit defaultValueChanged(lineAndTime.lineId(), defaultVal(row)); break;
    case ActiveColumn: emit activeChanged(lineAndTime, activeInKey(row)); break;
    default: break;
    }
}
