// The table of screens against the table of fields: every field that the dialogue shows stands
// in one row, each list's entry fields in its order after its count, each composition over the
// kind of field it shows, and every store carries a location of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "config/config_fields.h"
#include "editors/editors.h"

namespace vantorel {
namespace {

// The rows of every editor in the order review-all shows them.
std::vector<Row> ScreenRows() {
  std::vector<Row> rows;
  for (int category = 1; category <= categoryCount; ++category) {
    for (const Editor& editor : CategoryEditors(category)) {
      rows.insert(rows.end(), editor.rows.begin(), editor.rows.end());
    }
  }
  return rows;
}

bool IsTextComposition(Composition composition) {
  return composition == Composition::textLine || composition == Composition::entryLine;
}

TEST(EditorTable, CategoriesHoldTheirEditors) {
  EXPECT_EQ(CategoryEditors(1).size(), 1u);
  EXPECT_EQ(CategoryEditors(2).size(), 2u);
  EXPECT_EQ(CategoryEditors(3).size(), 2u);
  for (int other : {-1, 0, categoryCount + 1, 99}) EXPECT_TRUE(CategoryEditors(other).empty());
}

// Each field of the table but the stamp has exactly one row; each count's row is followed by
// the rows of its list's entry fields, in the list's order (blank lines between them aside), and
// an entry field stands nowhere else. A row that numbers its entry stands in such a walk.
TEST(EditorTable, NamesEveryFieldOnceEachListAfterItsCount) {
  const std::vector<Row> rows = ScreenRows();
  std::vector<const ConfigField*> named;
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const ConfigField* field = rows[at].field;
    if (field == nullptr) continue;
    SCOPED_TRACE(field->name);
    named.push_back(field);
    const std::span<const ConfigField> recordFields = RecordFields();
    ASSERT_TRUE(std::any_of(recordFields.begin(), recordFields.end(), [&](const ConfigField& f) {
      return &f == field;
    })) << "an entry field outside its list's walk";
    EXPECT_NE(rows[at].composition, Composition::entryLine);
    if (field->counted == nullptr) continue;
    for (const ConfigField& entryField : field->counted->entryFields) {
      while (++at < rows.size() && rows[at].field == nullptr) {
      }
      ASSERT_LT(at, rows.size());
      EXPECT_EQ(rows[at].field, &entryField) << entryField.name;
      named.push_back(rows[at].field);
    }
  }
  std::vector<const ConfigField*> expected;
  WalkKeys([](const FieldList&) { return std::size_t{1}; },
           [&](const ConfigKey& key) {
             if (key.field->kind != FieldKind::stamp) expected.push_back(key.field);
           });
  std::sort(named.begin(), named.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(named, expected);
}

// A value or number line shows a number, a text or entry line a text; a row without a field is
// blank lines alone. Every field a screen changes has a store location, each its own, rising in
// screen order; the one row only listed, the module's number, has none.
TEST(EditorTable, CompositionsSuitTheirFieldsAndStoresHaveLocations) {
  int lastLocation = 0;
  std::size_t listedOnly = 0;
  for (const Row& row : ScreenRows()) {
    if (row.field == nullptr) {
      EXPECT_GT(row.blankLines, 0);
      EXPECT_FALSE(row.listedOnly);
      continue;
    }
    const ConfigField& field = *row.field;
    SCOPED_TRACE(field.name);
    EXPECT_EQ(IsTextComposition(row.composition), field.kind == FieldKind::text);
    EXPECT_GE(row.blankLines, 0);
    if (row.listedOnly) {
      ++listedOnly;
      EXPECT_EQ(&field, &fields::ampModules::number);
      EXPECT_EQ(field.storeLocation, 0);
      continue;
    }
    EXPECT_GT(field.storeLocation, lastLocation);
    lastLocation = field.storeLocation;
  }
  EXPECT_EQ(listedOnly, 1u);
}

}  // namespace
}  // namespace vantorel
