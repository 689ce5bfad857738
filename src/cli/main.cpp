/*
 * Hands the arguments to run, whose result becomes the exit status.
 */
#include "cli/driver.h"

int main(int argc, char** argv) {
  return run(argc, argv);
}
