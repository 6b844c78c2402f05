// The socket layer the network game is written against, in its parts: the listener and the
// callers it hands out, the connection, the name lookup, and their error numbers.
#pragma once

#include "NameLookup.h"
#include "SocketErrors.h"
#include "TcpConnection.h"
#include "TcpListener.h"
