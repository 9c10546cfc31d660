#pragma once
// The product ini (AppSettings().ProductIniPath): how to reach the database for
// each place kind. Sections APPLICATION, LOCAL, SERVER and SBC.
#include <string>

namespace ruvato::startup {

// The database account the program falls back on. It is not built in: it is
// read from DbAccount.ini beside the program ([Database] USER, PASSWORD); when
// that file is missing both are empty. An empty account is never written into
// the product ini (a DbAccount.ini put in place later still counts).
struct DatabaseAccount {
    std::string user;
    std::string password;
};
DatabaseAccount DefaultDatabaseAccount();
// Overrides what DefaultDatabaseAccount() returns (tests, and start-up once read).
void SetDefaultDatabaseAccount(DatabaseAccount account);
// Reads <exeFolder>/DbAccount.ini and installs it as the default account. False
// when the file exists but cannot be read (no permission, not a regular file):
// then the empty account is installed, and the start-up settings stop with
// kDbAccountUnreadableText when the product ini names no account either, rather
// than log on with an account never read. A product ini that names one needs no
// DbAccount.ini (an installation may keep it readable for root alone).
bool LoadDefaultDatabaseAccount(const std::string& exeFolder);
// True when the last LoadDefaultDatabaseAccount found the file but could not read it.
bool DefaultDatabaseAccountUnreadable();
inline constexpr const char* kDbAccountUnreadableText =
    "データベースの設定ファイル(DbAccount.ini)を参照できませんでした。\r"
    "アプリケーションを強制終了します。";

// Section name of a place kind: "LOCAL" for 0, "SERVER" for 1, "SBC" for 2.
std::string PlaceSection(int placeKind);

// Writes the default product ini from AppSettings (flushes; the file holds the
// database password, so it is kept readable by its owner only).
bool WriteDefaultProductIni();
// Writes the six place keys of AppSettings into the section of its place kind.
bool WritePlaceSettings();
// Reads the section of a place kind into AppSettings; returns 1.
int ReadPlaceSettings(int placeKind);
// ReadPlaceSettings for a logon: false (nothing read) when the product ini
// exists but cannot be read.
bool LoadChosenPlaceSettings(int placeKind);
// ReadPlaceSettings for this program (the folder keeps its case: paths are
// case-sensitive here).
void LoadPlaceSettings(int placeKind);
// APPLICATION CONNECT as an integer (non-numbers count 0).
int ReadLastPlaceKind();
// Writes CONNECT for 0, 1 or 2; other values are ignored.
void WriteLastPlaceKind(int placeKind);

}  // namespace ruvato::startup
