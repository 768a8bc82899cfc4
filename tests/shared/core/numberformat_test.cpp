/*
 * Runs FormatFloat over patterns, values and expected texts, decoding both pattern and result from
 * UTF-8 because the suffix is not ASCII.
 */
#include "shared/core/numberformat.h"

#include <gtest/gtest.h>

TEST(FormatFloat, GroupsDigitsAndRoundsTheFraction)
{
    // Digits beyond the pattern stay ungrouped in front, as in "9876 543 210.0"; -0.04 rounds to
    // zero and loses its sign.
    const struct {
        const char *pattern;
        double value;
        const char *text;
    } cases[] = {
        // money in the call list
        {"# ### ##0.0#р.", 1234567.891, "1 234 567.89р."},
        {"# ### ##0.0#р.", 12.5, "12.5р."},
        {"# ### ##0.0#р.", 0.125, "0.13р."},
        {"# ### ##0.0#р.", 0, "0.0р."},
        {"# ### ##0.0#р.", 1000, "1 000.0р."},
        {"# ### ##0.0#р.", -1.5, "-1.5р."},
        {"# ### ##0.0#р.", 9876543210.0, "9876 543 210.0р."},
        // footers
        {"# ### ###", 1234567, "1 234 567"},
        {"# ### ###", 600, "600"},
        {"# ### ###", 0, ""},
        {"# ### ### ##0.0", 1234.56, "1 234.6"},
        {"# ### ### ##0.0", 0.04, "0.0"},
        {"# ### ### ##0.0", -0.04, "0.0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
            << c.pattern << " " << c.value;
}
