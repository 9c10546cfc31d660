// Values through the wrapper and back, against a throwaway embedded database.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "data/fb/fb.h"
#include "fb_test_support.h"
#include "util/sjis.h"

namespace ruvato::data::fb {
namespace {

using test::TestDb;

// Dates and timestamps cross the wrapper as doubles counting days. Day 0 is 1899-12-30 (see
// DatesAroundTheEpochs) and the fraction is the time of day, so kLeapDay + 0.75 is 18:00.
constexpr double kLeapDay = 45351;  // 2024-02-29

// Each test gets a fresh embedded database holding table T, with one column for each type the
// wrapper converts.
class Values : public ::testing::Test {
  protected:
    void SetUp() override {
        // AMOUNT uses this NUMERIC(18,4) domain; getAmount and setAmount work in units of 1/10000,
        // so 1234.5678 is 12345678.
        db.att().execute("CREATE DOMAIN CURRENCY AS NUMERIC(18,4)");
        db.att().execute(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY,"
            " NAME VARCHAR(20) CHARACTER SET SJIS_0208, CODE CHAR(6) CHARACTER SET SJIS_0208,"
            " SMALL SMALLINT, BIG BIGINT, AMOUNT CURRENCY, N152 NUMERIC(15,2),"
            " N92 NUMERIC(9,2), N41 NUMERIC(4,1), N186 NUMERIC(18,6),"
            " DBL DOUBLE PRECISION, FLT FLOAT, D DATE, TS TIMESTAMP, TM TIME,"
            " MEMO BLOB SUB_TYPE TEXT CHARACTER SET SJIS_0208, BIN BLOB SUB_TYPE 0, FLAG BOOLEAN)");
    }

    // Runs one parameterised statement in its own committed transaction.
    template <class Bind>
    std::uint64_t Exec(const char* sql, Bind bind) {
        // Prepares, binds, executes and commits in one call and returns the row count execute
        // reports, so each call sees the data of earlier calls.
        Transaction tra = db.att().startTransaction();
        Statement st = db.att().prepare(tra, sql);
        bind(st);
        const std::uint64_t n = st.execute(tra);
        tra.commit();
        return n;
    }

    TestDb db;
};

TEST_F(Values, RoundTripsEveryType) {
    std::string bin;
    // 200000 bytes stepping by 7 modulo 256. Because 7 and 256 share no factor, every byte value
    // from 0 to 255 occurs, zero included (i = 37 gives 259 % 256 = 3).
    for (int i = 0; i < 200000; ++i) {
        bin += static_cast<char>(i * 7 % 256);
    }
    const std::uint64_t n = Exec(
        "INSERT INTO T (ID, NAME, CODE, SMALL, BIG, AMOUNT, N152, N92, N41, N186, DBL, FLT, D, TS,"
        " TM, MEMO, BIN, FLAG) VALUES (:ID, :NAME, :CODE, :SMALL, :BIG, :AMOUNT, :N152, :N92,"
        " :N41, :N186, :DBL, :FLT, :D, :TS, :TM, :MEMO, :BIN, :FLAG)",
        [&](Statement& st) {
            st.setInt("ID", 1);
            st.setString("NAME", "株式会社①");
            st.setString("CODE", "A1");
            // Both integer columns get the lowest value of their type.
            st.setInt("SMALL", -32768);
            st.setInt("BIG", std::numeric_limits<std::int64_t>::min());
            // The amount is in 1/10000 units whatever the column's scale: N152 has scale 2, so
            // 1234500 is stored as exactly 123.45.
            st.setAmount("AMOUNT", -12345678);  // -1234.5678
            st.setAmount("N152", 1234500);      // 123.45
            st.setAmount("N92", -50000);        // -5
            st.setAmount("N41", 15000);         // 1.5
            st.setAmount("N186", 1);            // 0.0001
            st.setDouble("DBL", 0.1);
            st.setDouble("FLT", 2.5);
            st.setDate("D", kLeapDay + 0.9);  // the time of day is dropped
            st.setTimestamp("TS", kLeapDay + 0.75);
            // A timestamp value goes into a TIME column: 0.5 of a day is noon.
            st.setTimestamp("TM", 0.5);
            st.setString("MEMO", "摘要～髙橋\n二行目");
            // setBlob binds the bytes with no text conversion.
            st.setBlob("BIN", bin);
            st.setBool("FLAG", true);
        });
    EXPECT_EQ(n, 1u);

    // A read-only concurrency transaction is enough for the reads below.
    Transaction tra = db.att().startTransaction(TransactionOptions::Concurrency().readOnly(true));
    Statement st = db.att().prepare(tra, "SELECT * FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getInt("ID"), 1);
    EXPECT_EQ(rs.getString("NAME"), "株式会社①");
    // CHAR(6) SJIS_0208 holds 12 bytes and keeps its padding.
    EXPECT_EQ(rs.getString("CODE"), "A1          ");
    EXPECT_EQ(rs.getTrimmedString("CODE"), "A1");
    EXPECT_EQ(rs.getInt("SMALL"), -32768);
    EXPECT_EQ(rs.getInt64("BIG"), std::numeric_limits<std::int64_t>::min());
    // The BIGINT minimum does not fit getInt's range, so reading it that way throws Error and does
    // not wrap.
    EXPECT_THROW(rs.getInt("BIG"), Error);
    EXPECT_EQ(rs.getAmount("AMOUNT"), -12345678);
    // getString formats a scaled number with its full scale, here four decimals.
    EXPECT_EQ(rs.getString("AMOUNT"), "-1234.5678");
    EXPECT_EQ(rs.getInt("AMOUNT"), -1234);  // truncated toward zero
    EXPECT_DOUBLE_EQ(rs.getDouble("AMOUNT"), -1234.5678);
    EXPECT_EQ(rs.getAmount("N152"), 1234500);
    EXPECT_EQ(rs.getAmount("N92"), -50000);
    EXPECT_EQ(rs.getAmount("N41"), 15000);
    EXPECT_EQ(rs.getAmount("N186"), 1);
    EXPECT_DOUBLE_EQ(rs.getDouble("DBL"), 0.1);
    EXPECT_DOUBLE_EQ(rs.getDouble("FLT"), 2.5);
    // A FLOAT read as an amount is scaled to 1/10000 units: 2.5 becomes 25000.
    EXPECT_EQ(rs.getAmount("FLT"), 25000);
    // The DATE column keeps whole days only, so the 0.9 passed at insert is gone.
    EXPECT_EQ(rs.getDate("D"), kLeapDay);
    EXPECT_EQ(rs.getString("D"), "2024-02-29");
    // getDate on a TIMESTAMP drops the fraction as well: kLeapDay + 0.75 reads as kLeapDay.
    EXPECT_EQ(rs.getDate("TS"), kLeapDay);
    EXPECT_DOUBLE_EQ(rs.getTimestamp("TS"), kLeapDay + 0.75);
    EXPECT_EQ(rs.getString("TS"), "2024-02-29 18:00:00");
    EXPECT_DOUBLE_EQ(rs.getTimestamp("TM"), 0.5);
    EXPECT_EQ(rs.getString("MEMO"), "摘要～髙橋\n二行目");
    EXPECT_EQ(rs.getBlob("BIN"), bin);
    EXPECT_TRUE(rs.getBool("FLAG"));
    // A BOOLEAN formats as TRUE in text.
    EXPECT_EQ(rs.getString("FLAG"), "TRUE");
    EXPECT_FALSE(rs.isNull("NAME"));
    // Past the last row, next keeps answering false, also on a repeated call.
    EXPECT_FALSE(rs.next());
    EXPECT_FALSE(rs.next());
}

// Only ID is set, so every other column of the row is NULL. Each getter must return its empty
// value and must not throw.
TEST_F(Values, NullReadsAsZeroInEveryGetter) {
    Exec("INSERT INTO T (ID) VALUES (:ID)", [](Statement& st) { st.setInt("ID", 7); });
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT * FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    // Walks the columns by index and reads each one by the name fieldName reports, so a column
    // added to T is covered as well.
    for (std::size_t i = 0; i < rs.fieldCount(); ++i) {
        const std::string name = rs.fieldName(i);
        if (name == "ID") {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_TRUE(rs.isNull(name));
        EXPECT_EQ(rs.getString(name), "");
        EXPECT_EQ(rs.getTrimmedString(name), "");
        EXPECT_EQ(rs.getInt(name), 0);
        EXPECT_EQ(rs.getInt64(name), 0);
        EXPECT_EQ(rs.getAmount(name), 0);
        EXPECT_EQ(rs.getDouble(name), 0.0);
        EXPECT_EQ(rs.getDate(name), 0.0);
        EXPECT_EQ(rs.getTimestamp(name), 0.0);
        EXPECT_FALSE(rs.getBool(name));
        EXPECT_EQ(rs.getBlob(name), "");
    }
}

TEST_F(Values, Cp932OnlyCharactersAndTrailByte5C) {
    // Characters CP932 adds, half-width kana, a backslash and a tilde, and kanji whose second
    // CP932 byte is 0x5C.
    const char* texts[] = {"①②",     "㈱",    "髙橋", "～－",
                           "ソ表能", "ｱｲｳｴｵ", "\\~",  "日本語テスト表ソ"};
    int id = 0;
    for (const char* text : texts) {
        // The same :NAME parameter fills both NAME and MEMO, so one setString binds two places.
        Exec("INSERT INTO T (ID, NAME, MEMO) VALUES (:ID, :NAME, :NAME)", [&](Statement& st) {
            st.setInt("ID", ++id);
            st.setString("NAME", text);
        });
    }
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(
        tra, "SELECT ID, NAME, MEMO, OCTET_LENGTH(NAME) AS BYTES FROM T WHERE NAME=:NAME");
    id = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ++id;
        // Lower-case "name" binds the :NAME parameter, because names are matched without regard to
        // case.
        st.setString("name", text);
        // The statement is opened again for each text, inside the one transaction, with the newly
        // bound value.
        ResultSet rs = st.openCursor(tra);
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.getInt("ID"), id);
        // The WHERE lookup must find exactly this row, so the server's comparison matches the
        // stored bytes.
        EXPECT_EQ(rs.getString("NAME"), text);
        EXPECT_EQ(rs.getString("MEMO"), text);
        // getBlob on a VARCHAR returns the stored bytes, which must equal the CP932 encoding of
        // the text.
        EXPECT_EQ(rs.getBlob("NAME"), util::ToCp932(text));  // stored as CP932 bytes
        // The server's OCTET_LENGTH must agree with util::Cp932Length for the same text.
        EXPECT_EQ(static_cast<std::size_t>(rs.getInt("BYTES")), util::Cp932Length(text));
        EXPECT_FALSE(rs.next());
    }
}

TEST_F(Values, RawBytesFromAnotherClientReadWithoutLoss) {
    // Windows programs can leave bytes that decode to nothing in CP932.
    const std::string raw =
        "A\xA0"
        "B\xFD"
        "\x82\xA0";  // A, A0, B, FD, あ
    // setBlob puts the bytes into the VARCHAR column without conversion.
    Exec("INSERT INTO T (ID, NAME) VALUES (1, :NAME)",
         [&](Statement& st) { st.setBlob("NAME", raw); });
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT NAME FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    // getBlob gives the stored bytes back unchanged.
    EXPECT_EQ(rs.getBlob("NAME"), raw);
    const std::string text = rs.getString("NAME");
    // The last stored character converts normally: the last three bytes of the decoded text must
    // spell あ.
    EXPECT_EQ(text.substr(text.size() - 3), "あ");
    EXPECT_EQ(util::ToCp932(text), raw);  // the odd bytes survive a round trip
}

// textBytes answers the bytes getBlob copies, for CHAR and VARCHAR only.
TEST_F(Values, TextBytesAreTheStoredBytesOfCharAndVarchar) {
    // Row 1 fills NAME, CODE and SMALL; row 2 leaves every column but ID NULL.
    Exec("INSERT INTO T (ID, NAME, CODE, SMALL) VALUES (1, :NAME, :CODE, 5)", [](Statement& st) {
        st.setString("NAME", "株式会社①");
        st.setString("CODE", "A1");
    });
    Exec("INSERT INTO T (ID) VALUES (2)", [](Statement&) {});
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(
        tra,
        "SELECT NAME, CODE, CAST(NAME AS VARCHAR(20) CHARACTER SET OCTETS) AS RAW, SMALL, MEMO"
        " FROM T ORDER BY ID");
    ResultSet rs = st.openCursor(tra);
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(rs.next());
        for (const char* name : {"NAME", "CODE", "RAW"}) {
            SCOPED_TRACE(name);
            // These values show whether textBytes writes its outputs; for columns that are not
            // text, both must keep them.
            std::string_view bytes = "unset";
            bool octets = true;
            ASSERT_TRUE(rs.textBytes(name, bytes, octets));
            // The view from textBytes must hold the same bytes getBlob copies, also for the NULL
            // row, where both are empty.
            EXPECT_EQ(std::string(bytes), rs.getBlob(name));
            EXPECT_EQ(octets, std::string_view(name) == "RAW");
        }
        std::string_view bytes = "unset";
        bool octets = true;
        // A SMALLINT and a text blob are not CHAR or VARCHAR, so textBytes answers false and
        // leaves both outputs untouched.
        EXPECT_FALSE(rs.textBytes("SMALL", bytes, octets));
        EXPECT_FALSE(rs.textBytes("MEMO", bytes, octets));  // a blob
        EXPECT_EQ(bytes, "unset");
        EXPECT_TRUE(octets);
    }
    std::string_view bytes;
    bool octets = false;
    // The cursor still stands on row 2, whose NAME is NULL, so the view comes back empty.
    rs.textBytes("NAME", bytes, octets);  // the second row holds NULL
    EXPECT_TRUE(bytes.empty());
}

TEST_F(Values, AmountsAtTheLimitsAndOtherScales) {
    // Zero, one unit, a typical amount, and the largest 18-digit values in both directions, the
    // extremes NUMERIC(18,4) can store.
    const std::int64_t amounts[] = {
        0, 1, -1, 12345678, -12345678, 999999999999999999, -999999999999999999};
    int id = 0;
    for (std::int64_t a : amounts) {
        Exec("INSERT INTO T (ID, AMOUNT) VALUES (:ID, :AMOUNT)", [&](Statement& st) {
            st.setInt("ID", ++id);
            st.setAmount("AMOUNT", a);
        });
    }
    Transaction tra = db.att().startTransaction();
    // AMOUNT * 1 returns the same value as a computed column.
    Statement st = db.att().prepare(tra, "SELECT AMOUNT, AMOUNT * 1 AS SAME FROM T ORDER BY ID");
    ResultSet rs = st.openCursor(tra);
    for (std::int64_t a : amounts) {
        ASSERT_TRUE(rs.next());
        EXPECT_EQ(rs.getAmount("AMOUNT"), a);
        EXPECT_EQ(rs.getAmount("SAME"), a);
    }
    tra.commit();

    // Finer scales round half away from zero; coarser ones scale up exactly.
    struct Case {
        const char* literal;
        std::int64_t expected;
    } cases[] = {
        {"CAST(1.23455 AS NUMERIC(18,6))", 12346},
        {"CAST(-1.23455 AS NUMERIC(18,6))", -12346},
        {"CAST(1.23454 AS NUMERIC(18,6))", 12345},
        {"CAST(12.5 AS NUMERIC(4,1))", 125000},
        {"CAST(-7 AS INTEGER)", -70000},
        {"CAST(0.1 AS DOUBLE PRECISION)", 1000},
        {"CAST('  -12.34 ' AS VARCHAR(10))", -123400},
    };
    // Each expression is selected on its own and read with getAmount. For example, 1.23455 at
    // scale 6 is 12345.5 ten-thousandths and rounds away from zero to 12346, while 12.5 at scale 1
    // is multiplied by 1000 to give 125000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        Transaction t = db.att().startTransaction();
        Statement s =
            db.att().prepare(t, std::string("SELECT ") + c.literal + " AS V FROM RDB$DATABASE");
        ResultSet r = s.openCursor(t);
        ASSERT_TRUE(r.next());
        // Text is parsed too, with the blanks around it ignored: '  -12.34 ' gives -123400.
        EXPECT_EQ(r.getAmount("V"), c.expected);
    }

    // An amount of finer scale than a column keeps the server's rounding.
    Exec("UPDATE T SET N152=:A WHERE ID=1", [](Statement& s) { s.setAmount("A", 12355); });
    Transaction t = db.att().startTransaction();
    Statement s = db.att().prepare(t, "SELECT N152 FROM T WHERE ID=1");
    ResultSet r = s.openCursor(t);
    ASSERT_TRUE(r.next());
    EXPECT_EQ(r.getAmount("N152"), 12400);  // 1.2355 -> 1.24
}

// Each value goes into both a DATE and a TIMESTAMP column. It is read back as a double, as
// client-formatted text and as server-formatted text.
TEST_F(Values, DatesAroundTheEpochs) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "1899-12-30 00:00:00"},
        {kLeapDay, "2024-02-29 00:00:00"},
        {kLeapDay + 0.5, "2024-02-29 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {-15018, "1858-11-17 00:00:00"},
        {1, "1899-12-31 00:00:00"},
    };
    int id = 0;
    // -1.25 shows how negative values read: day -1 is 1899-12-29, and the .25 counts forward into
    // that day as 06:00.
    for (const auto& c : cases) {
        Exec("INSERT INTO T (ID, D, TS) VALUES (:ID, :D, :TS)", [&](Statement& st) {
            st.setInt("ID", ++id);
            st.setDate("D", c.value);
            st.setTimestamp("TS", c.value);
        });
    }
    Transaction tra = db.att().startTransaction();
    Statement st =
        db.att().prepare(tra, "SELECT D, TS, CAST(TS AS VARCHAR(30)) AS TXT FROM T ORDER BY ID");
    ResultSet rs = st.openCursor(tra);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(rs.next());
        EXPECT_DOUBLE_EQ(rs.getTimestamp("TS"), c.value);
        // The DATE column keeps the value truncated toward zero: kLeapDay + 0.5 gives kLeapDay,
        // and -1.25 gives -1.
        EXPECT_EQ(rs.getDate("D"), static_cast<double>(static_cast<long long>(c.value)));
        EXPECT_EQ(rs.getString("TS"), c.text);
        // Only the first 19 characters of the server's own text are compared, the date and the
        // time to the second.
        EXPECT_EQ(rs.getString("TXT").substr(0, 19), c.text);
    }
    // The server sees the same calendar day.
    Statement byDay =
        db.att().prepare(tra, "SELECT COUNT(*) AS N FROM T WHERE D = DATE '2024-02-29'");
    ResultSet r = byDay.openCursor(tra);
    ASSERT_TRUE(r.next());
    // kLeapDay and kLeapDay + 0.5 both fall on that day, so two rows match.
    EXPECT_EQ(r.getInt("N"), 2);
}

TEST_F(Values, NamedParametersRepeatedAndInsideLiterals) {
    // ':ID' inside quotes is a literal and not a parameter, so NAME stores the text :ID while both
    // real :ID places take 5.
    Exec("INSERT INTO T (ID, NAME, SMALL) VALUES (:ID, ':ID', :ID)",
         [](Statement& st) { st.setInt("ID", 5); });
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(
        tra, "SELECT COUNT(*) AS CNT FROM T WHERE (ID=:ID) AND (SMALL=:id) AND (NAME=':ID')");
    // The parameter list folds case and duplicates: :ID and :id are one parameter named ID, and
    // the quoted ':ID' adds none.
    EXPECT_TRUE(st.hasParameter("id"));
    EXPECT_FALSE(st.hasParameter("NAME"));
    EXPECT_EQ(st.parameterNames(), std::vector<std::string>{"ID"});
    // Binding a name the statement lacks is a caller error, reported as std::invalid_argument and
    // not as Error.
    EXPECT_THROW(st.setInt("NAME", 1), std::invalid_argument);
    st.setInt("ID", 5);
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getInt("CNT"), 1);
    // The cursor is closed before the statement is opened again.
    rs.close();
    // A value is kept until set again; NULL matches nothing.
    st.setNull("ID");
    rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    // ID = NULL is never true, so the count drops to 0.
    EXPECT_EQ(rs.getInt("CNT"), 0);
}

TEST_F(Values, ValuesNeverBecomeSql) {
    // The text is bound as a value, so the quote and the DELETE are stored as text and the row
    // survives.
    Exec("INSERT INTO T (ID, NAME) VALUES (1, :NAME)",
         [](Statement& st) { st.setString("NAME", "x'); DELETE FROM T; --"); });
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT NAME FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.getString("NAME"), "x'); DELETE FROM T; --");
}

TEST_F(Values, OptionalColumnsAndUnknownNames) {
    Exec("INSERT INTO T (ID) VALUES (1)", [](Statement&) {});
    Transaction tra = db.att().startTransaction();
    // GROUP BY 1, 2 is required next to COUNT(*); the quoted alias keeps its mixed case on the
    // server.
    Statement st = db.att().prepare(
        tra, "SELECT ID, NAME AS \"Mixed\", COUNT(*) AS RECCNT FROM T GROUP BY 1, 2");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    // Field lookup ignores case, even for the quoted alias Mixed.
    EXPECT_TRUE(rs.hasField("id"));
    EXPECT_TRUE(rs.hasField("RECCNT"));
    EXPECT_TRUE(rs.hasField("MIXED"));
    EXPECT_FALSE(rs.hasField("KANSA_DATE"));
    EXPECT_EQ(rs.getInt("reccnt"), 1);
    // An unknown column name is a caller error, std::invalid_argument, whereas conversion failures
    // throw Error.
    EXPECT_THROW(rs.getInt("KANSA_DATE"), std::invalid_argument);
}

// A Column reads what its name reads: every numeric type and scale, NULL, values
// out of range, and before the first row.
TEST_F(Values, ColumnsReadWhatTheirNamesRead) {
    // Sorted by ID, the rows are -7, 0 and 2147483647. The first holds the BIGINT minimum and
    // values of every scale, the middle one only NULLs, and the last the INTEGER maximum as ID
    // with AMOUNT 922337203685477.5807, whose ten-thousandths are the int64 maximum.
    Exec(
        "INSERT INTO T (ID, SMALL, BIG, AMOUNT, N152, N92, N41, N186, DBL) VALUES (-7, -3,"
        " -9223372036854775808, -12345.6789, 98765.43, 1.5, -2.5, 0.000050, 2.75)",
        [](Statement&) {});
    Exec("INSERT INTO T (ID, BIG, AMOUNT) VALUES (2147483647, 4, 922337203685477.5807)",
         [](Statement&) {});
    Exec("INSERT INTO T (ID) VALUES (0)", [](Statement&) {});
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(
        tra, "SELECT ID, SMALL, BIG, AMOUNT, N152, N92, N41, N186, DBL FROM T ORDER BY ID");
    ResultSet rs = st.openCursor(tra);
    const char* names[] = {"ID", "SMALL", "BIG", "AMOUNT", "N152", "N92", "N41", "N186", "DBL"};
    // Turns a read into its value as text, or into the kind of exception it threw, so the two ways
    // of reading must agree on failures as well as on values.
    auto answer = [](auto read) {
        try {
            return std::to_string(read());
        } catch (const Error&) {
            return std::string("Error");
        } catch (const std::logic_error&) {
            return std::string("logic_error");
        }
    };
    // Row 0 is before the first next(), so reads there must fail the same way by Column and by
    // name.
    for (int row = 0; row <= 3; ++row) {
        for (const char* name : names) {
            SCOPED_TRACE(std::string(name) + " row " + std::to_string(row));
            // The Column is looked up again on each row, and its reads are compared with reads by
            // name.
            const ResultSet::Column column = rs.column(name);
            EXPECT_EQ(answer([&] { return rs.getInt(column); }),
                      answer([&] { return rs.getInt(name); }));
            EXPECT_EQ(answer([&] { return rs.getAmount(column); }),
                      answer([&] { return rs.getAmount(name); }));
        }
        if (row < 3) {
            ASSERT_TRUE(rs.next());
        }
    }
    // The cursor now stands on the last row, ID 2147483647.
    EXPECT_EQ(rs.getInt(rs.column("ID")), 2147483647);
    EXPECT_EQ(rs.getAmount(rs.column("AMOUNT")), 9223372036854775807);
    // BIGINT 4 read as an amount is scaled up to 40000.
    EXPECT_EQ(rs.getAmount(rs.column("BIG")), 40000);
    EXPECT_FALSE(rs.next());
    // A default-constructed Column names no field and is rejected with std::invalid_argument.
    EXPECT_THROW(rs.getAmount(ResultSet::Column()), std::invalid_argument);
}

TEST_F(Values, ServerErrorsAndConversionErrorsAreErrors) {
    // 41 bytes into a column of 40.
    try {
        Exec("INSERT INTO T (ID, NAME) VALUES (1, :NAME)",
             [](Statement& st) { st.setString("NAME", std::string(41, 'x')); });
        FAIL() << "no error";
    } catch (const Error& e) {
        // hasCode must find both the arithmetic exception code and the string truncation code in
        // the one error.
        EXPECT_TRUE(e.hasCode(gds::kArithExcept)) << e.message();
        EXPECT_TRUE(e.hasCode(gds::kStringTruncation)) << e.message();
        EXPECT_NE(e.sqlCode(), 0);
    }
    // ID 1 is free again, because the failed insert threw before Exec reached its commit.
    Exec("INSERT INTO T (ID, NAME) VALUES (1, :NAME)",
         [](Statement& st) { st.setString("NAME", "abc"); });
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT NAME FROM T");
    ResultSet rs = st.openCursor(tra);
    ASSERT_TRUE(rs.next());
    try {
        rs.getInt("NAME");
        FAIL() << "no error";
    } catch (const Error& e) {
        // Text that is not a number fails to convert and reports gds::kConvertError.
        EXPECT_EQ(e.gdsCode(), gds::kConvertError);
    }
    // Syntax errors come from prepare.
    try {
        // A misspelt keyword fails at prepare, before anything runs.
        db.att().prepare(tra, "SELEC 1 FROM RDB$DATABASE");
        FAIL() << "no error";
    } catch (const Error& e) {
        // SQLCODE -104, with the parser's Token unknown text.
        EXPECT_EQ(e.sqlCode(), -104);
        EXPECT_NE(e.message().find("Token unknown"), std::string::npos) << e.message();
    }
}

TEST_F(Values, StreamsManyRows) {
    {
        // The 5000 rows go in through one prepared statement and one transaction, with every
        // parameter bound again for each row.
        Transaction tra = db.att().startTransaction();
        Statement ins = db.att().prepare(
            tra, "INSERT INTO T (ID, NAME, AMOUNT, D) VALUES (:ID, :NAME, :AMOUNT, :D)");
        for (int i = 1; i <= 5000; ++i) {
            ins.setInt("ID", i);
            ins.setString("NAME", i % 2 == 0 ? "偶数" : "奇数の行");
            ins.setAmount("AMOUNT", i * 10000LL);
            // Consecutive days, starting the day after the leap day.
            ins.setDate("D", kLeapDay + i);
            ins.execute(tra);
        }
        tra.commit();
    }
    Transaction tra = db.att().startTransaction();
    Statement st = db.att().prepare(tra, "SELECT ID, NAME, AMOUNT, D FROM T ORDER BY ID");
    ResultSet rs = st.openCursor(tra);
    int rows = 0;
    util::Amount total = 0;
    while (rs.next()) {
        ++rows;
        EXPECT_EQ(rs.getInt("ID"), rows);
        total += rs.getAmount("AMOUNT");
        // ASSERT stops at the first bad row and does not report thousands of failures.
        ASSERT_EQ(rs.getString("NAME"), rows % 2 == 0 ? "偶数" : "奇数の行");
        ASSERT_EQ(rs.getDate("D"), kLeapDay + rows);
    }
    EXPECT_EQ(rows, 5000);
    // The sum of i × 10000 for i = 1 to 5000: 5000 × 5001 / 2 × 10000 = 125025000000.
    EXPECT_EQ(total, 5000LL * 5001 / 2 * 10000);
}

}  // namespace
}  // namespace ruvato::data::fb
