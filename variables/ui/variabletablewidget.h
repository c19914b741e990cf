#ifndef VARIABLETABLEWIDGET_H
#define VARIABLETABLEWIDGET_H

#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include "variables/lineid.h"
#include "variables/linetimeid.h"
#include "variables/valinfo.h"

class ValInfoCollection;
class ValueLineHolder;

// One row per variable definition; each row names its variable by its own
// hidden "id" and "type id" cells, so the rows may be sorted freely. Edits of
// a cell come out as one of four signals, the new value as text.
class VariableTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    enum Column {
        ActiveColumn = 0,
        NameColumn = 1,
        IdColumn = 2,
        ValueColumn = 3,
        DefaultColumn = 4,
        TypeColumn = 5,
        TypeIdColumn = 6,
        ColumnCount = 7
    };

    explicit VariableTableWidget(QWidget* parent = nullptr);

    static QStringList columnLabels();

    // Definitions only: no value and no box.
    void setModelToValues(ValInfoCollection* collection);
    // Definitions with the holder's keys at exactly the time.
    void setModelToValues(ValInfoCollection* collection, ValueLineHolder* holder, int time);
    void setRowToValInfo(int row, ValInfo info, ValueLineHolder* holder, QVariant currentValue);

    QString name(int row) const;
    int id(int row) const;
    QVariant val(int row) const;
    QVariant defaultVal(int row) const;
    VarType varType(int row) const;
    bool activeInKey(int row) const;
    LineTimeId lineTimeId(int row) const;
    int currentTime() const { return time; }

    void highlightId(int id);

signals:
    void nameChanged(LineId lineId, QString newName);
    void valueChanged(LineTimeId lineTimeId, QVariant newVal);
    void defaultValueChanged(LineId lineId, QVariant newVal);
    void activeChanged(LineTimeId lineTimeId, bool newActive);

public slots:
    void on_cellChanged(int row, int column);

private:
    void beginFill(int rows);
    void endFill();
    QString cellText(int row, int column) const;

    int time = -1;
    bool sortingWasEnabled = false;
};

#endif
