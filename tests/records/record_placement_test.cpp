// Where append() puts a field: after the last field whose ordering key is
// not greater than the new field's own, whatever order the fields arrive in
// and whatever was done to the record before.  The model finds that place by
// binary search; these tests hold it to the plain rule (a scan from the end)
// and to the orders the model has always given.
#include "records/record_model.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>
#include <vector>

namespace {

// Runs `ops` on a new record of type `type` and shows the result as
// "tag.n", n being the arrival number of the field.  An op is a tag (append
// with the current type), "=i:tag" (change the tag of field i through
// Item()), "sort", or "type:xxx" (append with that type from now on).
QString RunOps(QString type, const QString& ops) {
    colfield r;
    r.marctype = type;
    int n = 0;
    for (const QString& op : ops.split(QLatin1Char(' '))) {
        if (op == QLatin1String("sort")) {
            r.sort();
        } else if (op.startsWith(QLatin1String("type:"))) {
            type = op.mid(5);
        } else if (op.startsWith(QLatin1Char('='))) {
            r.Item(op.mid(1).section(QLatin1Char(':'), 0, 0).toInt()).id = op.section(QLatin1Char(':'), 1);
        } else {
            EXPECT_NE(r.append(op, op == QLatin1String("000") ? QString() : QStringLiteral("  "),
                               QStringLiteral("|a%1").arg(n++), type, QStringLiteral("nothing")),
                      nullptr);
        }
    }
    QStringList out;
    const colfield& shown = r;
    for (int i = 1; i <= shown.count(); ++i) out << shown.Item(i).id + QLatin1Char('.') + shown.Item(i).content.mid(2);
    return out.join(QLatin1Char(' '));
}

TEST(RecordPlacement, ArrivalOrdersGiveTheSameRecordsAsEver) {
    struct {
        const char* name;
        const char* type;
        const char* ops;
        const char* expected;
    } cases[] = {
        {"whole tags descending, equal tags keep arrival order", "usmarc-rus",
         "000 856 700 700 650 650 245 100 020 001",
         "000.0 001.9 020.8 100.7 245.6 650.4 650.5 700.2 700.3 856.1"},
        {"usmarc descending: blocks keep arrival order, 0xx by value", "usmarc",
         "000 920 856 700 710 700 650 500 300 260 245 100 040 020 008 005 001",
         "000.0 001.16 005.15 008.14 020.13 040.12 100.11 260.9 245.10 300.8 500.7 650.6 700.3 710.4 700.5 856.2 "
         "920.1"},
        {"cnmarc descending: 0xx and 1xx by value, 2xx-9xx by block", "cnmarc",
         "000 801 701 606 330 215 210 200 102 101 101 100 010 005 001",
         "000.0 001.14 005.13 010.12 100.11 101.9 101.10 102.8 215.5 210.6 200.7 330.4 606.3 701.2 801.1"},
        {"one tag only", "usmarc", "500 500 500 500", "500.0 500.1 500.2 500.3"},
        {"zigzag", "usmarc-rus", "500 100 600 200 700 300 800 400 900",
         "100.1 200.3 300.5 400.7 500.0 600.2 700.4 800.6 900.8"},
        {"usmarc shuffled", "usmarc", "000 245 100 650 035 600 020 010 700 008",
         "000.0 008.9 010.7 020.6 035.4 100.2 245.1 650.3 600.5 700.8"},
        {"tags of other lengths, whole tags", "usmarc-rus", "000 5 10 0100 1 245 09 7 2000 100",
         "000.0 1.4 5.1 7.7 09.6 10.2 0100.3 100.9 245.5 2000.8"},
        {"tags of other lengths break the block order", "usmarc", "000 5 10 0100 1 245 09 7 2000 100 050",
         "000.0 10.2 5.1 0100.3 1.4 09.6 100.9 245.5 2000.8 7.7 050.10"},
        {"a tag changed through Item()", "usmarc-rus", "000 700 650 500 =3:900 245 600 950",
         "000.0 245.4 500.3 600.5 900.2 700.1 950.6"},
        {"after sort()", "usmarc-rus", "000 700 650 500 245 sort 600 100 300",
         "000.0 100.6 245.4 300.7 500.3 600.5 650.2 700.1"},
        {"after sort() has put short tags out of block order", "usmarc", "000 30 5 10 sort 15",
         "000.0 5.2 10.3 15.4 30.1"},
        {"record types change between appends", "usmarc",
         "000 700 650 245 type:usmarc-rus 500 100 020 type:cnmarc 110 210 010",
         "000.0 010.9 020.6 100.5 110.7 245.3 210.8 500.4 650.2 700.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunOps(QString::fromLatin1(c.type), QString::fromLatin1(c.ops)), QString::fromLatin1(c.expected));
    }
}

// The rule stated plainly: the 1-based position a field of this tag and type
// takes, found by scanning from the last field back.
int PlainRulePosition(const colfield& r, const QString& type, const QString& tag) {
    const OrderKey order(type, tag);
    const std::int64_t key = order.keyOf(tag);
    int pos = r.count();
    while (pos >= 1 && order.keyOf(r.Item(pos).id) > key) --pos;
    return pos + 1;
}

// Long random runs of every operation that changes a record, in phases of
// ascending, descending and random arrival and with odd tags now and then;
// every append must land where the plain rule says.
TEST(RecordPlacement, EveryAppendLandsWhereTheScanFromTheEndWould) {
    const char* odd[] = {"5", "10", "0100", "1", "09", "2000", "7", "000"};
    const char* types[] = {"usmarc", "cnmarc", "usmarc-rus"};
    std::mt19937 rng(20240613);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        colfield r;
        const colfield& cr = r;
        r.marctype = QString::fromLatin1(types[rng() % 3]);
        const bool oneType = round % 2 == 0;
        const QString fixedType = QString::fromLatin1(types[rng() % 3]);
        int serial = 0;
        for (int phase = 0; phase < 6; ++phase) {
            const int style = int(rng() % 4);  // ascending, descending, random, random with other operations
            const int steps = 20 + int(rng() % 250);
            for (int step = 0; step < steps; ++step) {
                QString tag;
                if (rng() % 50 == 0) tag = QString::fromLatin1(odd[rng() % std::size(odd)]);
                else if (style == 0) tag = QString::number(10 + step * 989 / steps).rightJustified(3, u'0');
                else if (style == 1) tag = QString::number(999 - step * 989 / steps).rightJustified(3, u'0');
                else tag = QString::number(rng() % 1000).rightJustified(3, u'0');
                const QString type = oneType ? fixedType : QString::fromLatin1(types[rng() % 3]);
                const int choice = style == 3 ? int(rng() % 20) : 0;
                if (choice == 1 && r.count() > 0) {
                    r.Item(1 + int(rng() % unsigned(r.count()))).id = tag;
                } else if (choice == 2 && r.count() > 0) {
                    ASSERT_TRUE(r.Delete(1 + int(rng() % unsigned(r.count()))));
                } else if (choice == 3) {
                    r.insert(tag, QStringLiteral("1 "), QStringLiteral("|ax"), int(rng() % unsigned(r.count() + 2)) - 1);
                } else if (choice == 4) {
                    field f;
                    f.id = tag;
                    r.append_field(f);
                } else if (choice == 5 && rng() % 8 == 0) {
                    r.sort();
                } else if (choice == 6 && rng() % 8 == 0) {
                    colfield copy = r;
                    r = std::move(copy);
                } else {
                    const int expected = PlainRulePosition(cr, type, tag);
                    const QString content = QStringLiteral("|a%1").arg(serial++);
                    field* f = r.append(tag, QStringLiteral("  "), content, type, QStringLiteral("nothing"));
                    ASSERT_NE(f, nullptr);
                    ASSERT_EQ(&cr.Item(expected), f) << "tag " << tag.toStdString() << " type "
                                                     << type.toStdString() << " step " << step;
                }
            }
        }
    }
}

// Subfields inserted and removed at the front, the back and anywhere keep
// the order of a plain list and their addresses.
TEST(RecordPlacement, ListsKeepOrderAndAddressesAtBothEnds) {
    std::mt19937 rng(20240614);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        colsubfield subs;
        if (round % 2) subs.reserve(int(rng() % 40));
        std::vector<std::pair<QString, const subfield*>> expected;
        auto check = [&] {
            ASSERT_EQ(subs.count(), int(expected.size()));
            for (int i = 0; i < subs.count(); ++i) {
                ASSERT_EQ(subs.Item(i + 1).subcontent, expected[size_t(i)].first) << "at " << i + 1;
                ASSERT_EQ(&subs.Item(i + 1), expected[size_t(i)].second) << "at " << i + 1;
            }
        };
        const int bias = int(rng() % 3);  // mostly at the front, at the back, or anywhere
        for (int step = 0; step < 300; ++step) {
            const QString data = QString::number(step);
            const int n = subs.count();
            const unsigned r = rng() % 10;
            if (n > 0 && r < 3) {
                const int at = bias == 0 ? 1 : bias == 1 ? n : 1 + int(rng() % unsigned(n));
                if (n == 1) {
                    ASSERT_EQ(subs.Delete(at, true), 1);
                } else {
                    ASSERT_EQ(subs.Delete(at, false), 1);
                }
                expected.erase(expected.begin() + (at - 1));
            } else if (n > 0 && (bias != 1 || r < 5)) {
                const int at = bias == 0 ? 1 : 1 + int(rng() % unsigned(n));
                const subfield* s = subs.insert(QStringLiteral("|a"), data, at);
                ASSERT_NE(s, nullptr);
                expected.insert(expected.begin() + (at - 1), {data, s});
            } else {
                const subfield* s = &subs.append(QStringLiteral("|a"), data);
                expected.push_back({data, s});
            }
            check();
            if (HasFatalFailure()) return;
        }
        colsubfield moved = std::move(subs);
        subs = moved;  // a deep copy: same texts, new objects
        ASSERT_EQ(moved.count(), int(expected.size()));
        for (int i = 0; i < moved.count(); ++i) {
            EXPECT_EQ(&moved.Item(i + 1), expected[size_t(i)].second);
            EXPECT_EQ(subs.Item(i + 1).subcontent, expected[size_t(i)].first);
        }
    }
}

}  // namespace
