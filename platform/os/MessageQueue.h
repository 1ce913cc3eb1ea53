// Message queues: messages of up to a fixed length, copied in and out, waited for in clock ticks. Errors as in
// Semaphore.h, and EMSGSIZE for a message longer than the queue takes.
#pragma once

#include "platform/os/Kernel.h"

struct MessageQueueHandle;
using MSG_Q_ID = MessageQueueHandle*;

inline constexpr int MSG_Q_FIFO = 0x0;
inline constexpr int MSG_Q_PRIORITY = 0x1;

/// An urgent message goes before every waiting one.
inline constexpr int MSG_PRI_NORMAL = 0;
inline constexpr int MSG_PRI_URGENT = 1;

MSG_Q_ID msgQCreate(int maxMessages, int maxMessageLength, int options);
STATUS msgQDelete(MSG_Q_ID queue);
/// Waits while the queue is full.
STATUS msgQSend(MSG_Q_ID queue, const char* buffer, unsigned length, int timeout, int priority);
/// Waits while the queue is empty. Returns the number of bytes copied: a longer message is cut to `capacity`.
int msgQReceive(MSG_Q_ID queue, char* buffer, unsigned capacity, int timeout);
/// The number of messages waiting, or ERROR.
int msgQNumMsgs(MSG_Q_ID queue);
