// The page numbers and ranges of the print dialog's number field.
#include "administration/reports/core/pageranges.h"

#include <gtest/gtest.h>

using reports::ParsePageRanges;

// errorHas picks which half of the test applies: with nullptr the pages are compared, otherwise
// pages is left empty and only the message is examined.
struct RangeCase {
    const char *text;
    int pageCount;
    QList<int> pages;     // expected when valid
    const char *errorHas; // a part of the message when invalid, else nullptr
};

class PageRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PageRanges, ReadsTheListOrExplainsTheFault)
{
    const RangeCase &c = GetParam();
    const auto r = ParsePageRanges(QString::fromUtf8(c.text), c.pageCount);
    if (c.errorHas) {
        EXPECT_FALSE(r.ok()) << c.text;
        // A bad entry spoils the whole list: "1,12" in a report of 11 pages must not hand back
        // page 1.
        EXPECT_TRUE(r.pages.isEmpty());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.errorHas))) << r.error.toStdString();
    } else {
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.pages, c.pages) << c.text;
    }
}

// The pages come out ascending and without repeats, so "4,2-5,4" gives 2, 3, 4, 5. Empty entries
// between commas are skipped, yet a lone "," counts as no input at all, like blanks. A number too
// large for an int is quoted back as bad text, not reported as a missing page; "0" is a missing
// page.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageRanges,
    ::testing::Values(RangeCase{"1,3,5-12", 20, {1, 3, 5, 6, 7, 8, 9, 10, 11, 12}, nullptr},
                      RangeCase{"7", 7, {7}, nullptr}, RangeCase{" 2 - 4 , 1 ", 5, {1, 2, 3, 4}, nullptr},
                      RangeCase{"3-3", 5, {3}, nullptr}, RangeCase{"4,2-5,4", 5, {2, 3, 4, 5}, nullptr},
                      RangeCase{"1,,3,", 5, {1, 3}, nullptr},
                      RangeCase{"5-2", 10, {}, "\"5-2\" (первая страница больше последней)"},
                      RangeCase{"1,12", 11, {}, "Страницы 12 нет в отчете (страниц в отчете: 11)"},
                      RangeCase{"0", 3, {}, "Страницы 0 нет"}, RangeCase{"2-40", 3, {}, "Страницы 40 нет"},
                      RangeCase{"1,a", 3, {}, "Неверный номер или диапазон страниц: \"a\""},
                      RangeCase{"1-2-3", 5, {}, "\"1-2-3\""}, RangeCase{"-2", 5, {}, "\"-2\""},
                      RangeCase{"1.5", 5, {}, "\"1.5\""}, RangeCase{"99999999999", 5, {}, "\"99999999999\""},
                      RangeCase{"", 5, {}, "например"}, RangeCase{"  ", 5, {}, "Введите номера"},
                      RangeCase{",", 5, {}, "Введите номера"}, RangeCase{"1", 0, {}, "Страницы 1 нет"}));
