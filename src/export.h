/* The library exports exactly nlgate_ and the sci_ampl_ gateway functions;
 * everything else (ASL included) stays hidden. */
#ifndef NLGATE_EXPORT_H
#define NLGATE_EXPORT_H
#define NLGATE_EXPORT __attribute__((visibility("default")))
#endif
