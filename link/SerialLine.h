// The serial line as the link sets it up, beside the baud rates it supports (CVXCOM.h): the driver's
// low-latency mode, without which a USB adapter holds back a reply's bytes for its latency timer.
#pragma once

// Asks the driver of the open serial device for low latency (ASYNC_LOW_LATENCY). True when it took
// it; false where the driver refuses (a pseudo-terminal, an adapter without the mode, a user without
// the right), and the line then works as it did.
bool RequestLowLatency(int fd);
