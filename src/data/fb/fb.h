#pragma once
// The Firebird access wrapper: Client -> Attachment -> Transaction -> Statement ->
// ResultSet, and Service. One exception type (fb::Error) for database errors.
#include "data/fb/attachment.h"
#include "data/fb/client.h"
#include "data/fb/error.h"
#include "data/fb/result_set.h"
#include "data/fb/service.h"
#include "data/fb/sql_params.h"
#include "data/fb/statement.h"
#include "data/fb/transaction.h"
