// Message kinds that the first half of the front end reports; the message
// log maps each to its code text.
#ifndef VORNOC_FRONTEND_MESSAGE_KINDS_H
#define VORNOC_FRONTEND_MESSAGE_KINDS_H

enum {
  MSG_WARNING = 1,
  MSG_P0001 = 3,
  MSG_P0002 = 4,
  MSG_P0003 = 5,
  MSG_P0004 = 6,
  MSG_P0005 = 7,
  MSG_P0006 = 8,
  MSG_P0007 = 9,
  MSG_P0008 = 10,
  MSG_P0009 = 11,
  MSG_L0001 = 12,
  MSG_L0003 = 83,
  MSG_L0005 = 81,
  MSG_F0003 = 91
};

#endif
