/*
 * Checks the list and table bindings that show a future of UID rows in a Qt item view and keep a
 * second future of selected UIDs in step both ways. Setting the future selects rows, clicking a
 * row sets the future, and the selected keys are matched again after each change of the rows.
 */
#include <gtest/gtest.h>

#include <QListView>
#include <QTableView>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "core/async/uid.h"
#include "core/async/value_future.h"
#include "qt/bind/uibind_item_view.h"
#include "tests/support/qt_pump.h"

namespace {

using UIDs = std::vector<UID>;

// Three fixed keys, labelled through the names map, so a test can change a label without changing
// the key.
const UID a = UID::fromText("a"), b = UID::fromText("b"), c = UID::fromText("c");

QStringList column(const QAbstractItemModel* m, int col = 0) {
  QStringList t;
  for (int r = 0; r < m->rowCount(); ++r) t << m->index(r, col).data().toString();
  return t;
}

class ItemViewBinding : public ::testing::Test {
 protected:
  std::map<UID, std::string> names{{a, "Alpha"}, {b, "Beta"}, {c, "Gamma"}};
  // No initial value, so the view starts with no rows.
  ValueFuture_<UIDs> rows = makeValueFuture<UIDs>();
  ValueFuture_<UIDs> selection = makeValueFuture<UIDs>(UIDs{});
};

TEST_F(ItemViewBinding, ListRowsAndSelectionFollowBothWays) {
  QListView view;
  auto* bind = new UIBindListView<UID>(&view, rows, selection, [&](const UID& u) { return names[u]; });
  EXPECT_EQ(view.model()->rowCount(), 0);

  rows.set({a, b, c});
  EXPECT_EQ(column(view.model()), (QStringList{"Alpha", "Beta", "Gamma"}));
  EXPECT_EQ(bind->model()->rows(), (UIDs{a, b, c}));

  selection.set({b});
  ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(view.selectionModel()->selectedRows()[0].row(), 1);

  ASSERT_TRUE(showExposed(view));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(2, 0)).center());
  EXPECT_EQ(selection.value(), UIDs{c});

  // The selected key survives a reorder; a vanished one leaves the selection.
  rows.set({c, a});
  // c moved from row 2 to row 0 and stays selected.
  EXPECT_EQ(view.selectionModel()->selectedRows()[0].row(), 0);
  EXPECT_EQ(selection.value(), UIDs{c});
  rows.set({a});
  EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(selection.value(), UIDs{});
}

TEST_F(ItemViewBinding, TableCellsComeFromTheTextFunctionAndRefreshOnSameRows) {
  QTableView view;
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  new UIBindTableView<UID>(&view, rows, selection, {"Take", "Key"}, [&](const UID& u, int col) {
    // Column 1 shows the first four characters of the key's text.
    return col == 0 ? names[u] : u.toString().substr(0, 4);
  });
  rows.set({a, b});
  selection.set({a});
  EXPECT_EQ(view.model()->headerData(0, Qt::Horizontal).toString(), "Take");
  EXPECT_EQ(view.model()->columnCount(), 2);
  EXPECT_EQ(column(view.model(), 0), (QStringList{"Alpha", "Beta"}));
  EXPECT_EQ(column(view.model(), 1)[1].toStdString(), b.toString().substr(0, 4));

  // A take renamed: the rows future notifies with the same keys.
  names[a] = "Alpha 2";
  // A plain set with an equal vector does not notify, as the uifunc test shows. forceValue makes
  // the view fetch the new names while the rows and the selection stay the same.
  static_cast<ValueFutureImpl<UIDs>*>(rows.get())->forceValue({a, b});
  EXPECT_EQ(column(view.model(), 0), (QStringList{"Alpha 2", "Beta"}));
  EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(selection.value(), UIDs{a});
}

}  // namespace
