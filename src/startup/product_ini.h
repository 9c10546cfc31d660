#pragma once
// The product ini (AppSettings().ProductIniPath): how to reach the database for
// each place kind. Sections APPLICATION, LOCAL, SERVER and SBC.
#include <string>

namespace ruvato::startup {

// The database account the program falls back on. It is not built in: it is
// read from DbAccount.ini beside the program ([Database] USER, PASSWORD); when
// that file is missing both are empty.
struct DatabaseAccount {
    std::string user;
    std::string password;
};
DatabaseAccount DefaultDatabaseAccount();
// Overrides what DefaultDatabaseAccount() returns (tests, and start-up once read).
void SetDefaultDatabaseAccount(DatabaseAccount account);
// Reads <exeFolder>/DbAccount.ini and installs it as the default account.
void LoadDefaultDatabaseAccount(const std::string& exeFolder);

// Section name of a place kind: "LOCAL" for 0, "SERVER" for 1, "SBC" for 2.
std::string PlaceSection(int placeKind);

// Writes the default product ini from AppSettings (flushes; the file holds the
// database password, so it is kept readable by its owner only).
bool WriteDefaultProductIni();
// Writes the six place keys of AppSettings into the section of its place kind.
bool WritePlaceSettings();
// Reads the section of a place kind into AppSettings; returns 1.
int ReadPlaceSettings(int placeKind);
// ReadPlaceSettings for this program (the folder keeps its case: paths are
// case-sensitive here).
void LoadPlaceSettings(int placeKind);
// APPLICATION CONNECT as an integer (non-numbers count 0).
int ReadLastPlaceKind();
// Writes CONNECT for 0, 1 or 2; other values are ignored.
void WriteLastPlaceKind(int placeKind);

}  // namespace ruvato::startup
