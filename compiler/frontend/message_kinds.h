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
  MSG_L0002 = 13,
  MSG_L0003 = 83,
  MSG_L0004 = 84,
  MSG_L0005 = 81,
  MSG_L0006 = 17,
  MSG_S0001 = 18,
  MSG_S0022 = 39,
  MSG_S0024 = 41,
  MSG_S0028 = 45,
  MSG_S0032 = 49,
  MSG_S0033 = 50,
  MSG_S0034 = 51,
  MSG_S0035 = 52,
  MSG_S0045 = 61,
  MSG_S0046 = 62,
  MSG_S0047 = 63,
  MSG_S0059 = 75,
  MSG_S0060 = 76,
  MSG_F0003 = 91
};

#endif
