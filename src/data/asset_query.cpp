#include "data/asset_query.h"

#include <array>
#include <stdexcept>
#include <string>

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

constexpr int kSmallAmountMethod = 5;

}  // namespace

std::string_view AssetQuerySql(int method) {
    if (method < 1 || method > static_cast<int>(kAssetSql.size())) {
        throw std::invalid_argument("no asset query for depreciation method " +
                                    std::to_string(method));
    }
    return kAssetSql[static_cast<std::size_t>(method - 1)];
}

void ReadAssetRows(fb::Attachment& att, fb::Transaction& tra, int method, util::TDateTime kishu,
                   util::TDateTime kimatu, const std::function<void(const TKsSisanRow&)>& onRow) {
    fb::Statement stmt = att.prepare(tra, AssetQuerySql(method));
    if (method == kSmallAmountMethod) {
        stmt.setDate("KIKAN1", kishu);
        stmt.setDate("KIKAN2", kimatu);
    }
    fb::ResultSet rs = stmt.openCursor(tra);

    // The optional columns of the newer schema are looked up once per cursor.
    const bool has250 = rs.hasField("TEIRITU250");
    const bool has200 = rs.hasField("TEIRITU200");
    const bool hasChosei = rs.hasField("SYUTOKUKAGAKUCHOSEI");

    TKsSisanRow row;
    while (rs.next()) {
        row.REC = rs.getInt("REC");
        row.KANRI = rs.getString("KANRI");
        row.KCODE = rs.getString("KCODE");
        row.MEISYOU = rs.getString("MEISYOU");
        row.KNAME = rs.getString("KNAME");
        row.GSHOUHOU = rs.getInt("GSHOUHOU");
        row.SYUTODATE = rs.getDate("SYUTODATE");
        row.TAIYOUYY = rs.getInt("TAIYOUYY");
        row.SYUTOKIN = rs.getAmount("SYUTOKIN");
        row.KISOKIN = rs.getAmount("KISOKIN");
        row.SYOURITU = rs.getAmount("SYOURITU");
        row.SYOUKIKANSTR = rs.getInt("SYOUKIKANSTR");
        row.SYOUKIKANEND = rs.getInt("SYOUKIKANEND");
        row.FUTUSYOUKIN = rs.getAmount("FUTUSYOUKIN");
        row.WARISYOUKIN = rs.getAmount("WARISYOUKIN");
        row.SYOUKINKEI = rs.getAmount("SYOUKINKEI");
        row.MATUMISYOUKIN = rs.getAmount("MATUMISYOUKIN");
        row.KAITEISYUTOKUKAGAKU = rs.getAmount("KAITEISYUTOKUKAGAKU");
        row.ISINPKAITEISYUTOKUKAGAKU = rs.getInt("ISINPKAITEISYUTOKUKAGAKU");
        row.KAITEISYUTOKUKAGAKU_INPUT = rs.getAmount("KAITEISYUTOKUKAGAKU_INPUT");
        row.ZANKAHOSYOUGAKU = rs.getAmount("ZANKAHOSYOUGAKU");
        row.TEIRITU250 = has250 ? rs.getInt("TEIRITU250") : 0;
        row.TEIRITU200 = has200 ? rs.getInt("TEIRITU200") : 0;
        row.SYUTOKUKAGAKUCHOSEI =
            (row.TEIRITU200 == 1 && hasChosei) ? rs.getAmount("SYUTOKUKAGAKUCHOSEI") : 0;
        onRow(row);
    }
}

}  // namespace ruvato::data
