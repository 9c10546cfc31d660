#!/usr/bin/env python3
"""Writes the schema of the intermediate file (schema/intermediate-file.xsd) and the
format tables of docs/file-format.md from one table of the value elements.

    scripts/file-format.py            # rewrites both files
    scripts/file-format.py --check    # fails when either file differs from the table

Each value element has a kind (its type in the schema) and what it holds: a Japanese
and an English meaning and the source (the column of KS_SISAN or KNAME, or the
derivation). Keep the table in step with the schedules of src/link/schedules.cpp.
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
XSD = ROOT / "schema" / "intermediate-file.xsd"
DOC = ROOT / "docs" / "file-format.md"

# kind: (schema type, description of the form)
KINDS = {
    "zokusei1": ("attr1", '"1"'),
    "zokusei2": ("attr2", '"2"'),
    "name16": ("name16", "fixed-width name: exactly 16 bytes of Shift_JIS, padded with spaces"),
    "nameLine": ("nameLine", "name line: at most 16 bytes of Shift_JIS, not padded; may be empty"),
    "era": ("eraName", "era name (令和, 平成, 昭和, 大正, 明治)"),
    "int": ("integer", "integer"),
    "yen": ("yen", "whole yen; empty for zero"),
    "yenShown": ("yenShownOrEmpty", "whole yen, \"0\" for zero; empty when the method variant does not use it"),
    "charge": ("yenShown", "whole yen, \"0\" for zero"),
    "rate3": ("rate3", "rate with three decimals (0.250); empty when the variant does not use it"),
    "rate5": ("rate5", "rate with five decimals (0.04448); empty for the old method"),
    "sum2122": ("sum2122", 'the text "(21)+(22)"; empty when the variant does not use it'),
    "twelve": ("twelve", '"12"'),
    "empty": ("empty", "always empty"),
}

# Amount kinds: the columns whose totals the check reports.
AMOUNT_KINDS = {"yen", "yenShown", "charge"}

E = ("empty", "", "", "")


def era(label_ja, label_en):
    return [
        ("era", label_ja + "（元号）", label_en + ": era", "SYUTODATE"),
        ("int", label_ja + "（年）", label_en + ": year of the era", "SYUTODATE"),
        ("int", label_ja + "（月）", label_en + ": month", "SYUTODATE"),
    ]


def head(zokusei):
    return [
        ("ZOKUSEI", (zokusei, "属性", "line attribute code", "constant")),
        ("0100", ("name16", "種類（科目名）", "kind (account name)", "KNAME")),
        ("0200", E),
        ("0300", ("name16", "細目（資産名）", "item (asset name)", "MEISYOU")),
        ("0410", era("取得年月日", "acquisition date")[0]),
        ("0420", era("取得年月日", "acquisition date")[1]),
        ("0430", era("取得年月日", "acquisition date")[2]),
        ("0440", ("int", "取得年月日（日）", "acquisition date: day", "SYUTODATE")),
    ]


def use_date():
    return [
        ("0510", ("era", "事業供用年月（元号）", "month put to use: era", "SYUTODATE")),
        ("0520", ("int", "事業供用年月（年）", "month put to use: year of the era", "SYUTODATE")),
        ("0530", ("int", "事業供用年月（月）", "month put to use: month", "SYUTODATE")),
    ]


def life_and_book():
    return [
        ("0540", ("int", "当期の償却月数", "months depreciated this year", "SYOUKIKANEND − SYOUKIKANSTR + 1")),
        ("0550", ("int", "事業年度の月数", "months of the fiscal year", "period of the basic settings")),
        ("0600", ("int", "耐用年数", "useful life (years)", "TAIYOUYY")),
        ("0700", ("yen", "取得価額", "acquisition cost", "SYUTOKIN")),
        ("0800", E),
        ("0900", ("yen", "差引取得価額", "net acquisition cost", "SYUTOKIN")),
    ]


def book_values():
    return [
        ("1000", ("yen", "期末現在の帳簿記載金額", "book value at the end of the year", "MATUMISYOUKIN")),
        ("1100", E),
        ("1200", E),
        ("1300", ("yen", "差引帳簿記載金額", "net book value", "MATUMISYOUKIN")),
        ("1400", ("yen", "損金に計上した当期償却額", "depreciation of the year charged", "SYOUKINKEI")),
        ("1500", E),
        ("1600", ("yen", "合計", "total (book value and the year's depreciation)", "MATUMISYOUKIN + SYOUKINKEI")),
    ]


OLD_CHARGE = [
    ("2100", ("yen", "旧方式の算出償却額", "old method: computed depreciation", "FUTUSYOUKIN")),
    ("2210", E),
    ("2220", ("yen", "旧方式の増加償却額", "old method: additional depreciation", "WARISYOUKIN")),
    ("2310", ("sum2122", "旧方式の計（式）", "old method: total (formula)", "constant")),
    ("2320", ("yenShown", "旧方式の計", "old method: total", "SYOUKINKEI")),
    ("2400", ("yenShown", "5%到達後の算出償却額", "old method at the 5 % floor: depreciation", "SYOUKINKEI")),
]


def charge(tag):
    return (tag, ("charge", "当期の償却額", "depreciation of the year", "SYOUKINKEI (the method's total)"))


TEIGAKU = (
    head("zokusei2") + use_date() + life_and_book() + book_values() + [
        ("1700", ("yen", "残存価額（旧定額法）", "residual value (old method)", "SYUTOKIN × 10 %, truncated")),
        ("1800", ("yen", "差引取得価額×5%", "net acquisition cost × 5 %", "SYUTOKIN × 5 %, truncated")),
        ("1900", ("yen", "旧定額法の償却額計算の基礎となる金額", "old method: depreciation base", "SYUTOKIN − residual value")),
        ("2000", ("rate3", "旧定額法の償却率", "old method: rate", "SYOURITU")),
    ] + OLD_CHARGE + [
        ("2500", ("yen", "定額法の償却額計算の基礎となる金額", "depreciation base", "KISOKIN")),
        ("2600", ("rate3", "定額法の償却率", "rate", "SYOURITU")),
        ("2700", ("yen", "算出償却額", "computed depreciation", "FUTUSYOUKIN")),
        ("2810", E),
        ("2820", ("yen", "増加償却額", "additional depreciation", "WARISYOUKIN")),
        ("2900", ("yenShown", "計", "total", "SYOUKINKEI")),
        charge("3000"),
        ("3110", E), ("3120", E), ("3130", E), ("3210", E), ("3220", E), ("3300", E),
        charge("3400"), charge("3500"),
    ] + [(t, E) for t in ("3600", "3700", "3800", "3900", "4000", "4100", "4200", "4300",
                          "4400", "4500", "4600", "4700")]
)

TEIRITU = (
    head("zokusei2") + [
        ("0450", ("int", "250%定率法の継続適用", "250 % method kept (1) or not (0)", "TEIRITU250")),
    ] + use_date() + life_and_book()[:5] + [
        life_and_book()[5],
        ("0910", ("yen", "取得価額の調整額", "cost less the adjusted cost (200 % change)", "SYUTOKIN − SYUTOKUKAGAKUCHOSEI")),
    ] + book_values() + [
        ("1700", E),
        ("1800", ("yen", "償却額計算の基礎となる金額", "depreciation base", "KISOKIN")),
        ("1900", ("yen", "差引取得価額×5%（旧定率法）", "net acquisition cost × 5 % (old method)", "SYUTOKIN × 5 %, truncated")),
        ("2000", ("rate3", "旧定率法の償却率", "old method: rate", "SYOURITU")),
    ] + OLD_CHARGE + [
        ("2510", E),
        ("2500", ("rate3", "定率法の償却率", "rate", "SYOURITU")),
        ("2610", E),
        ("2600", ("yen", "調整前償却額", "unadjusted depreciation", "KISOKIN × SYOURITU, truncated")),
        ("2700", ("rate5", "保証率", "guarantee rate", "rate table by TAIYOUYY")),
        ("2800", ("yen", "償却保証額", "guarantee amount", "SYUTOKIN (or SYUTOKUKAGAKUCHOSEI) × guarantee rate")),
        ("2900", ("yen", "改定取得価額", "revised acquisition cost", "KAITEISYUTOKUKAGAKU(_INPUT)")),
        ("3000", ("rate3", "改定償却率", "revised rate", "rate table by TAIYOUYY")),
        ("3100", ("yen", "改定償却額", "revised depreciation", "FUTUSYOUKIN")),
        ("3210", E),
        ("3220", ("yen", "増加償却額", "additional depreciation", "WARISYOUKIN")),
        ("3300", ("yenShown", "計", "total", "SYOUKINKEI")),
        charge("3400"),
        ("3510", E), ("3520", E), ("3530", E), ("3610", E), ("3620", E), ("3700", E),
        charge("3800"), charge("3900"),
    ] + [(t, E) for t in ("4000", "4100", "4200", "4300", "4400", "4500", "4600", "4700",
                          "4800", "4900", "5000", "5100")]
)

LEASE = (
    head("zokusei1") + use_date() + [(t, E) for t in (
        "0600", "0700", "0800", "0900", "1000", "1110", "1120", "1130", "1140", "1150", "1160",
        "1170", "1180", "1200", "1300", "1400", "1500", "1600")] + [
        ("1700", ("yen", "取得価額", "acquisition cost", "SYUTOKIN")),
        ("1800", ("yen", "残価保証額", "guaranteed residual value", "ZANKAHOSYOUGAKU")),
        ("1900", ("yen", "差引取得価額", "cost less the guaranteed residual value", "SYUTOKIN − ZANKAHOSYOUGAKU")),
        ("2000", E), ("2100", E), ("2200", E), ("2300", E), ("2410", E),
        ("2420", ("int", "リース期間", "lease term", "TAIYOUYY")),
        ("2500", ("int", "当期の償却月数", "months depreciated this year", "SYOUKIKANEND − SYOUKIKANSTR + 1")),
        ("2600", ("yen", "当期償却額", "depreciation of the year", "FUTUSYOUKIN")),
    ] + [(t, E) for t in (
        "2710", "2720", "2730", "2810", "2820", "2900", "3000", "3100", "3200", "3300", "3400",
        "3500", "3600", "3700", "3800", "3900", "4000", "4100", "4200", "4300")]
)

KINTOU = [
    ("ZOKUSEI", ("zokusei1", "属性", "line attribute code", "constant")),
    ("0110", ("name16", "種類（科目名）", "kind (account name)", "KNAME")),
    ("0120", E),
    ("0130", ("name16", "細目（資産名）", "item (asset name)", "MEISYOU")),
] + [(t, k) for t, k in zip(("0210", "0220", "0230"), era("支出年月", "month of the outlay"))] + [
    ("0300", ("yen", "繰延資産の額", "amount of the deferred asset", "KISOKIN")),
    ("0400", ("int", "償却期間の月数", "amortisation period in months", "TAIYOUYY × 12")),
    ("0500", ("int", "当期の償却月数", "months amortised this year", "SYOUKIKANEND − SYOUKIKANSTR + 1")),
    ("0600", ("yen", "当期償却額", "amortisation of the year", "SYOUKINKEI")),
    ("0700", ("yen", "当期償却額（損金計上額）", "amortisation of the year charged", "SYOUKINKEI")),
] + [(t, E) for t in ("0800", "0900", "1000", "1100", "1200")]

SHOUGAKU = [
    ("0110", ("nameLine", "種類（1行目）", "kind, first line", "KNAME")),
    ("0120", ("nameLine", "種類（2行目）", "kind, second line", "KNAME")),
    ("0130", E), ("0210", E), ("0220", E), ("0230", E),
    ("0310", ("nameLine", "細目（1行目）", "item, first line", "MEISYOU")),
    ("0320", ("nameLine", "細目（2行目）", "item, second line", "MEISYOU")),
    ("0330", E),
] + [(t, k) for t, k in zip(("0410", "0420", "0430"), era("取得年月", "month of acquisition"))] + [
    ("0500", ("yen", "取得価額", "acquisition cost", "SYUTOKIN")),
    ("0600", E),
    ("0700", ("yen", "損金算入額", "amount expensed", "SYUTOKIN")),
]

IKKATU = [(t, E) for t in ("0110", "0120", "0130", "0140", "0150", "0160")] + [
    ("0200", ("yen", "取得価額の合計額", "acquisition costs of the group", "KISOKIN")),
    ("0300", ("int", "当期の月数", "months of the year", "SYOUKIKANEND − SYOUKIKANSTR + 1")),
    ("0400", ("yen", "当期償却額", "depreciation of the year", "SYOUKINKEI")),
    ("0500", ("yen", "損金算入額", "amount charged", "SYOUKINKEI")),
] + [(t, E) for t in ("0600", "0700", "0800", "0900", "1000")]

IKKATU_TOUKI = [
    ("0200", ("yen", "取得価額の合計額（計）", "total of the acquisition costs", "sum of IKKATU_MEISAI_0200")),
    ("0300", ("twelve", "月数", "months", "constant")),
    ("0400", ("yen", "損金算入限度額", "limit of the year: a third of the total", "total ÷ 3, rounded by SDAI_HASUU1")),
    ("0500", ("yen", "損金算入額", "amount charged", "same as 0400")),
] + [(t, E) for t in ("0600", "0700", "0800", "0900", "1000")]

# form, line element, Japanese name, English name, table, element after the last line
BLOCKS = [
    ("HJK160119", "TEIGAKU_MEISAI_19", "定額法", "straight-line", TEIGAKU, None),
    ("HJK160219", "TEIRITU_MEISAI_19", "定率法", "declining-balance", TEIRITU, None),
    ("HJK160419", "LEASE_MEISAI", "リース期間定額法", "lease term", LEASE, "LEASE_OTHER"),
    ("HJK160619", "KINTOUSHOUKYAKU_MEISAI", "繰延資産の均等償却", "equal amortisation", KINTOU, None),
    ("HJK160719", "SHOUGAKU_MEISAI", "少額減価償却資産", "small-amount assets", SHOUGAKU, None),
    ("HJK160819", "IKKATU_MEISAI", "一括償却資産", "lump-sum assets", IKKATU, "IKKATU_TOUKI"),
]

COUNTS = {"TEIGAKU_MEISAI_19": 61, "TEIRITU_MEISAI_19": 69, "LEASE_MEISAI": 60,
          "KINTOUSHOUKYAKU_MEISAI": 17, "SHOUGAKU_MEISAI": 15, "IKKATU_MEISAI": 15}

SIMPLE_TYPES = """\
  <!-- Whole yen, empty for zero: no sign but "-", no leading zero, no separator. -->
  <xs:simpleType name="yen">
    <xs:restriction base="xs:string"><xs:pattern value="(-?[1-9][0-9]{0,17})?"/></xs:restriction>
  </xs:simpleType>
  <!-- Whole yen always shown: "0" for zero. -->
  <xs:simpleType name="yenShown">
    <xs:restriction base="xs:string"><xs:pattern value="0|-?[1-9][0-9]{0,17}"/></xs:restriction>
  </xs:simpleType>
  <!-- Whole yen shown for the variant that uses it, else empty. -->
  <xs:simpleType name="yenShownOrEmpty">
    <xs:restriction base="xs:string"><xs:pattern value="(0|-?[1-9][0-9]{0,17})?"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="integer">
    <xs:restriction base="xs:string"><xs:pattern value="0|-?[1-9][0-9]{0,18}"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="rate3">
    <xs:restriction base="xs:string"><xs:pattern value="(-?[0-9]+\\.[0-9]{3})?"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="rate5">
    <xs:restriction base="xs:string"><xs:pattern value="(-?[0-9]+\\.[0-9]{5})?"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="eraName">
    <xs:restriction base="xs:string">
      <xs:enumeration value="令和"/><xs:enumeration value="平成"/><xs:enumeration value="昭和"/>
      <xs:enumeration value="大正"/><xs:enumeration value="明治"/>
    </xs:restriction>
  </xs:simpleType>
  <!-- Exactly 16 bytes of Shift_JIS once the texts' own escapes (&amp;amp; and the
       like) are read: a schema counts characters, not bytes, so the byte count is
       checked beside it (by the check of ruvato-export). Here: 1 to 96 characters (16
       characters each written as an escape of six), no line end. -->
  <xs:simpleType name="name16">
    <xs:restriction base="xs:string"><xs:pattern value="[^\\r\\n\\t]{1,96}"/></xs:restriction>
  </xs:simpleType>
  <!-- At most 16 bytes of Shift_JIS, not padded, may be empty (checked as name16). -->
  <xs:simpleType name="nameLine">
    <xs:restriction base="xs:string"><xs:pattern value="[^\\r\\n]{0,96}"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="attr1">
    <xs:restriction base="xs:string"><xs:enumeration value="1"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="attr2">
    <xs:restriction base="xs:string"><xs:enumeration value="2"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="sum2122">
    <xs:restriction base="xs:string"><xs:pattern value="(\\(21\\)\\+\\(22\\))?"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="twelve">
    <xs:restriction base="xs:string"><xs:enumeration value="12"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="empty">
    <xs:restriction base="xs:string"><xs:length value="0"/></xs:restriction>
  </xs:simpleType>
  <!-- yyyymmdd. -->
  <xs:simpleType name="day">
    <xs:restriction base="xs:string"><xs:pattern value="[0-9]{4}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="version">
    <xs:restriction base="xs:string"><xs:pattern value="[0-9]+(\\.[0-9]+)*"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="fixed">
    <xs:restriction base="xs:string"><xs:minLength value="1"/></xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="lineNumber">
    <xs:restriction base="xs:positiveInteger"><xs:pattern value="[1-9][0-9]*"/></xs:restriction>
  </xs:simpleType>
"""

HEADER = """\
<?xml version="1.0" encoding="UTF-8"?>
<!-- The intermediate file of the depreciation schedules, as the export writes it:
     an XML 1.0 document in Shift_JIS, root REPORT with SYSTEM, BASIC and DATA.
     Every value is text. Texts of company and asset names are escaped twice (an
     ampersand in a name reads as "&amp;" once parsed). Written by
     scripts/file-format.py; docs/file-format.md describes each element. -->
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="unqualified">
"""

ROOT_PART = """\
  <xs:element name="REPORT">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="SYSTEM" type="system"/>
        <xs:element name="BASIC" type="basic"/>
        <xs:element name="DATA" type="data"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>

  <xs:complexType name="system">
    <xs:sequence>
      <xs:element name="GYOUMUPREFIX"><xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="RC25"/></xs:restriction></xs:simpleType></xs:element>
      <xs:element name="VERSION"><xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="1"/></xs:restriction></xs:simpleType></xs:element>
      <xs:element name="FUNCTIONID" type="integer"/>
      <xs:element name="CONNECTEDPROGRAMVER"><xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="16.0.0"/></xs:restriction></xs:simpleType></xs:element>
      <xs:element name="PROGRAMNAME" type="xs:string"/>
      <xs:element name="PROGRAMVER" type="xs:string"/>
    </xs:sequence>
  </xs:complexType>

  <xs:complexType name="basic">
    <xs:sequence>
      <xs:element name="KOMONSAKINAME" type="xs:string"/>
      <xs:element name="JIGYOUNENDOFROM" type="day"/>
      <xs:element name="JIGYOUNENDOTO" type="day"/>
      <xs:element name="PATTERN">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="BS">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="CA"><xs:complexType><xs:sequence>
                    <xs:element name="Doubtful" type="xs:string" fixed="A2"/>
                  </xs:sequence></xs:complexType></xs:element>
                  <xs:element name="PPE"><xs:complexType><xs:sequence>
                    <xs:element name="DepImp" type="xs:string" fixed="B6"/>
                  </xs:sequence></xs:complexType></xs:element>
                  <xs:element name="IOA"><xs:complexType><xs:sequence>
                    <xs:element name="Doubtful" type="xs:string" fixed="C2"/>
                    <xs:element name="DepImp" type="xs:string" fixed="D6"/>
                  </xs:sequence></xs:complexType></xs:element>
                </xs:sequence>
              </xs:complexType>
            </xs:element>
            <xs:element name="PL">
              <xs:complexType>
                <xs:sequence>
                  <xs:element name="Sales" type="xs:string" fixed="E3"/>
                  <xs:element name="Cos" type="xs:string" fixed="F1"/>
                  <xs:element name="Sga" type="xs:string" fixed="G1"/>
                </xs:sequence>
              </xs:complexType>
            </xs:element>
          </xs:sequence>
        </xs:complexType>
      </xs:element>
    </xs:sequence>
  </xs:complexType>

  <!-- Up to six blocks in this order; a block without lines is left out, and a file
       always has at least one (a dataset with nothing to export gives no file). -->
  <xs:complexType name="data">
    <xs:sequence>
"""


def value_elements(prefix, table):
    out = []
    for suffix, (kind, *_rest) in table:
        out.append('      <xs:element name="%s_%s" type="%s"/>' % (prefix, suffix, KINDS[kind][0]))
    return out


def xsd():
    lines = [HEADER, ROOT_PART]
    for form, line, *_ in BLOCKS:
        lines.append('      <xs:element name="%s" type="%s" minOccurs="0"/>\n' % (form, form))
    lines.append("    </xs:sequence>\n  </xs:complexType>\n\n")
    for form, line, ja, en, table, after in BLOCKS:
        assert len(table) == COUNTS[line], (line, len(table))
        lines.append("  <!-- %s: %s (%s) -->\n" % (form, en, ja))
        lines.append('  <xs:complexType name="%s">\n    <xs:sequence>\n' % form)
        lines.append('      <xs:element name="%s" type="%s" maxOccurs="unbounded"/>\n' % (line, line))
        if after:
            lines.append('      <xs:element name="%s" type="%s"/>\n' % (after, after))
        lines.append("    </xs:sequence>\n  </xs:complexType>\n")
        lines.append('  <xs:complexType name="%s">\n    <xs:sequence>\n' % line)
        lines.append("\n".join(value_elements(line, table)) + "\n")
        lines.append('    </xs:sequence>\n    <xs:attribute name="line" type="lineNumber" use="required"/>\n'
                     "  </xs:complexType>\n\n")
    lines.append('  <xs:complexType name="LEASE_OTHER">\n    <xs:sequence>\n'
                 '      <xs:element name="LEASE_BIKOU_UP" type="empty"/>\n'
                 '      <xs:element name="LEASE_BIKOU_DW" type="empty"/>\n'
                 "    </xs:sequence>\n  </xs:complexType>\n")
    lines.append('  <xs:complexType name="IKKATU_TOUKI">\n    <xs:sequence>\n')
    lines.append("\n".join(value_elements("IKKATU_TOUKI", IKKATU_TOUKI)) + "\n")
    lines.append("    </xs:sequence>\n  </xs:complexType>\n\n")
    lines.append(SIMPLE_TYPES)
    lines.append("</xs:schema>\n")
    return "".join(lines)


def table_md(prefix, table):
    rows = ["| element | 意味 | meaning | type | source |", "|---|---|---|---|---|"]
    for suffix, (kind, ja, en, src) in table:
        rows.append("| `%s_%s` | %s | %s | %s | %s |" % (
            prefix, suffix, ja or "—", en or "—", KINDS[kind][0], src or "—"))
    return "\n".join(rows) + "\n"


def amount_list(prefix, table):
    return ", ".join("`%s`" % s for s, (k, *_r) in table if k in AMOUNT_KINDS)


def doc():
    text = DOC.read_text(encoding="utf-8")
    marker = "<!-- tables: written by scripts/file-format.py -->\n"
    head_part = text.split(marker)[0] if marker in text else text
    parts = [head_part, marker]
    for form, line, ja, en, table, after in BLOCKS:
        parts.append("\n### %s: %s (%s), line element `%s`\n\n" % (form, ja, en, line))
        parts.append(table_md(line, table))
        parts.append("\nAmount columns (totalled by `--check`): %s.\n" % amount_list(line, table))
        if after == "LEASE_OTHER":
            parts.append("\nAfter the last line: `LEASE_OTHER` with `LEASE_BIKOU_UP` and "
                         "`LEASE_BIKOU_DW`, both always empty.\n")
        if after == "IKKATU_TOUKI":
            parts.append("\nAfter the last line: `IKKATU_TOUKI`, the block total:\n\n")
            parts.append(table_md("IKKATU_TOUKI", IKKATU_TOUKI))
    return "".join(parts)


def main():
    want = {XSD: xsd(), DOC: doc()}
    if "--check" in sys.argv[1:]:
        bad = [str(p.relative_to(ROOT)) for p, t in want.items()
               if not p.exists() or p.read_text(encoding="utf-8") != t]
        if bad:
            print("file-format.py: out of date: " + ", ".join(bad), file=sys.stderr)
            return 1
        return 0
    for p, t in want.items():
        p.write_text(t, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
