#pragma once
// Everything a caller of the HTTP client library needs.

#include "HttpFunctions.h"
#include "HttpTypes.h"
#include "Replies.h"
#include "Reply.h"
#include "Request.h"
#include "Requests.h"
