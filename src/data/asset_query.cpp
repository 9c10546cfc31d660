/*
 * Reads the fixed-asset register for one depreciation method and hands each row to a callback.
 * AssetQuerySql turns a method from 1 to 6 into one of six constant statements. ReadAssetRows
 * prepares that statement, binds the date range when the method is 5, resolves every column handle
 * once and then fills one reused TAssetRecord per row. Text columns go through ReadText. It copies
 * ASCII or octet bytes as they are and converts other CP932 text through a 64-slot cache that
 * lasts for one cursor.
 */
#include "data/asset_query.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "util/short_text.h"
#include "util/sjis.h"

namespace ruvato::data {
namespace {

// The statement of each method as its lines are set on the query, one line each.
constexpr std::array<std::string_view, 6> kAssetSql{
    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE KS.GSHOUHOU=1\n"
    "ORDER BY KS.KANRI,KS.REC",

    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE KS.GSHOUHOU=2\n"
    "ORDER BY KS.KANRI,KS.REC",

    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE KS.GSHOUHOU=3\n"
    "ORDER BY KS.KANRI,KS.REC",

    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE KS.GSHOUHOU=4\n"
    "ORDER BY KS.KANRI,KS.REC",

    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE (KS.GSHOUHOU=5)\n"
    "AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)\n"
    "ORDER BY KS.KANRI,KS.REC",

    "SELECT KS.*,K.KNAME FROM KS_SISAN KS\n"
    "INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)\n"
    "WHERE KS.GSHOUHOU=6\n"
    "ORDER BY KS.KANRI,KS.REC",
};

// This is the one method whose statement carries :KIKAN1 and :KIKAN2, and ReadAssetRows binds the
// two dates only when method equals this value.
constexpr int kSmallAmountMethod = 5;

// The UTF-8 of CP932 texts a register repeats (account names, the usual asset
// names), kept by their bytes for one cursor. Direct-mapped; a text that is not kept
// is simply converted.
class TDecodedTexts {
  public:
    // On a miss, meaning an unused slot or one holding other bytes, the text is converted and
    // replaces that slot's entry. Two texts sharing a slot therefore evict each other, and each
    // return costs a new conversion. Either way, out receives the slot's UTF-8.
    void Assign(std::string_view cp932, std::string& out) {
        // Shifting right by 58 keeps the top six bits of a 64-bit hash, a value from 0 to 63,
        // which picks one of the 64 slots.
        Entry& e = slots_[static_cast<std::size_t>(util::ShortTextHash(cp932) >> 58)];
        // The stored bytes are compared in full, so a different text landing in the same slot gets
        // converted instead of receiving another text's UTF-8.
        if (!e.used || e.cp932 != cp932) {
            e.utf8 = util::FromCp932(cp932);
            e.cp932.assign(cp932);
            e.used = true;
        }
        out.assign(e.utf8);
    }

  private:
    struct Entry {
        bool used = false;
        std::string cp932;
        std::string utf8;
    };
    std::array<Entry, 64> slots_;
};

// A text field in UTF-8. ASCII is the same in CP932 and UTF-8, so the common
// all-ASCII value (management numbers, account codes) skips the conversion.
void ReadText(const fb::ResultSet& rs, fb::ResultSet::Column column, std::string& out,
              TDecodedTexts& decoded) {
    // CHAR and VARCHAR (every text column of the register) straight from the row,
    // into the caller's reused string.
    std::string_view bytes;
    bool octets = false;
    if (rs.textBytes(column, bytes, octets)) {
        // Octet columns and all-ASCII text are copied byte for byte, and only non-ASCII character
        // text goes through the cache.
        if (!octets && !util::IsAscii(bytes)) {
            decoded.Assign(bytes, out);
        } else {
            out.assign(bytes);
        }
        return;
    }
    // A column that textBytes does not serve is read as a blob first and kept when every byte is
    // below 0x80. The first byte at or above 0x80 makes the value be read again with getString,
    // which replaces the blob bytes.
    out = rs.getBlob(column);
    for (const char c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = rs.getString(column);
            return;
        }
    }
}

}  // namespace

std::string_view AssetQuerySql(int method) {
    // Only 1 to 6 are accepted. Method 5 maps to index 4, while 0 or 7 throws before any statement
    // is prepared.
    if (method < 1 || method > static_cast<int>(kAssetSql.size())) {
        throw std::invalid_argument("no asset query for depreciation method " +
                                    std::to_string(method));
    }
    return kAssetSql[static_cast<std::size_t>(method - 1)];
}

void ReadAssetRows(fb::Attachment& att, fb::Transaction& tra, int method, util::TDateTime kishu,
                   util::TDateTime kimatu, const std::function<void(const TAssetRecord&)>& onRow) {
    fb::Statement stmt = att.prepare(tra, AssetQuerySql(method));
    // Only the method 5 statement names these two parameters, so they are set for it alone.
    if (method == kSmallAmountMethod) {
        stmt.setDate("KIKAN1", kishu);
        stmt.setDate("KIKAN2", kimatu);
    }
    fb::ResultSet rs = stmt.openCursor(tra);

    // Every field is looked up once per cursor; the optional columns of the newer
    // schema may be missing.
    using Column = fb::ResultSet::Column;
    // Resolving each handle here keeps name lookups out of the row loop.
    const Column rec = rs.column("REC");
    const Column kanri = rs.column("KANRI");
    const Column kcode = rs.column("KCODE");
    const Column meisyou = rs.column("MEISYOU");
    const Column kname = rs.column("KNAME");
    const Column gshouhou = rs.column("GSHOUHOU");
    const Column syutodate = rs.column("SYUTODATE");
    const Column taiyouyy = rs.column("TAIYOUYY");
    const Column syutokin = rs.column("SYUTOKIN");
    const Column kisokin = rs.column("KISOKIN");
    const Column syouritu = rs.column("SYOURITU");
    const Column syoukikanstr = rs.column("SYOUKIKANSTR");
    const Column syoukikanend = rs.column("SYOUKIKANEND");
    const Column futusyoukin = rs.column("FUTUSYOUKIN");
    const Column warisyoukin = rs.column("WARISYOUKIN");
    const Column syoukinkei = rs.column("SYOUKINKEI");
    const Column matumisyoukin = rs.column("MATUMISYOUKIN");
    const Column kaitei = rs.column("KAITEISYUTOKUKAGAKU");
    const Column isinpKaitei = rs.column("ISINPKAITEISYUTOKUKAGAKU");
    const Column kaiteiInput = rs.column("KAITEISYUTOKUKAGAKU_INPUT");
    const Column zankahosyougaku = rs.column("ZANKAHOSYOUGAKU");
    // The three newer columns are tested with hasField before a handle is requested. A missing
    // column keeps a default Column that is never read, because each read below checks the same
    // flag and stores 0 instead.
    const bool has250 = rs.hasField("TEIRITU250");
    const bool has200 = rs.hasField("TEIRITU200");
    const bool hasChosei = rs.hasField("SYUTOKUKAGAKUCHOSEI");
    const Column teiritu250 = has250 ? rs.column("TEIRITU250") : Column();
    const Column teiritu200 = has200 ? rs.column("TEIRITU200") : Column();
    const Column chosei = hasChosei ? rs.column("SYUTOKUKAGAKUCHOSEI") : Column();

    // One record and one text cache serve the whole cursor, and every field assigned below is
    // overwritten on each row.
    TAssetRecord row;
    TDecodedTexts decoded;
    while (rs.next()) {
        row.REC = rs.getInt(rec);
        ReadText(rs, kanri, row.KANRI, decoded);
        ReadText(rs, kcode, row.KCODE, decoded);
        ReadText(rs, meisyou, row.MEISYOU, decoded);
        ReadText(rs, kname, row.KNAME, decoded);
        row.GSHOUHOU = rs.getInt(gshouhou);
        row.SYUTODATE = rs.getDate(syutodate);
        row.TAIYOUYY = rs.getInt(taiyouyy);
        row.SYUTOKIN = rs.getAmount(syutokin);
        row.KISOKIN = rs.getAmount(kisokin);
        row.SYOURITU = rs.getAmount(syouritu);
        row.SYOUKIKANSTR = rs.getInt(syoukikanstr);
        row.SYOUKIKANEND = rs.getInt(syoukikanend);
        row.FUTUSYOUKIN = rs.getAmount(futusyoukin);
        row.WARISYOUKIN = rs.getAmount(warisyoukin);
        row.SYOUKINKEI = rs.getAmount(syoukinkei);
        row.MATUMISYOUKIN = rs.getAmount(matumisyoukin);
        row.KAITEISYUTOKUKAGAKU = rs.getAmount(kaitei);
        row.ISINPKAITEISYUTOKUKAGAKU = rs.getInt(isinpKaitei);
        row.KAITEISYUTOKUKAGAKU_INPUT = rs.getAmount(kaiteiInput);
        row.ZANKAHOSYOUGAKU = rs.getAmount(zankahosyougaku);
        row.TEIRITU250 = has250 ? rs.getInt(teiritu250) : 0;
        row.TEIRITU200 = has200 ? rs.getInt(teiritu200) : 0;
        // TEIRITU200 must be assigned first. The adjustment is read only when that value is 1 and
        // the column exists, so a row with TEIRITU200 of 0 gets 0 whatever the column holds.
        row.SYUTOKUKAGAKUCHOSEI = (row.TEIRITU200 == 1 && hasChosei) ? rs.getAmount(chosei) : 0;
        onRow(row);
    }
}

}  // namespace ruvato::data
