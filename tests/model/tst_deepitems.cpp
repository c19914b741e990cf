#include <QtTest>
#include <QStandardItem>
#include <QStandardItemModel>

#include "model/deepitems.h"

namespace {

// A tree of depth levels under one top item: each level has width rows, the first of
// which goes on down, and columns columns, the second one left empty.
QStandardItem* tree(int depth, int width, int columns)
{
    QStandardItem* top = new QStandardItem(QStringLiteral("0"));
    QStandardItem* at = top;
    for (int level = 1; level < depth; ++level) {
        QStandardItem* next = nullptr;
        for (int row = 0; row < width; ++row) {
            QList<QStandardItem*> cells;
            for (int column = 0; column < columns; ++column)
                cells << (column == 1 ? nullptr : new QStandardItem(QString::number(level)));
            at->appendRow(cells);
            if (!next)
                next = cells.first();
        }
        at = next;
    }
    return top;
}

}

// Item trees as deep as a bone chain go without recursing once per level; the leak
// check sees that every item went.
class TestDeepItems : public QObject
{
    Q_OBJECT

private slots:
    void removedWhole_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("one item") << 1 << 1 << 1;
        QTest::newRow("a deep chain") << 200000 << 1 << 1;
        QTest::newRow("rows and columns") << 50 << 3 << 3;
    }
    void removedWhole()
    {
        QFETCH(int, depth);
        QFETCH(int, width);
        QFETCH(int, columns);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("before")));
        model.appendRow(tree(depth, width, columns));
        model.appendRow(new QStandardItem(QStringLiteral("after")));
        QSignalSpy removed(&model, &QStandardItemModel::rowsRemoved);
        DeepItems::removeRow(model.invisibleRootItem(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.item(1)->text(), QStringLiteral("after"));
        QCOMPARE(removed.count(), 1);
        DeepItems::removeRow(model.invisibleRootItem(), 2);
        QCOMPARE(model.rowCount(), 2);
        DeepItems::discard(tree(depth, width, columns));
    }
};

QTEST_MAIN(TestDeepItems)
#include "tst_deepitems.moc"
