// Resource ids shared by the resource script and the code that loads the resources.
#pragma once

#define QUORVEL_IDI_APP 1
#define QUORVEL_IDI_TRAY 2
