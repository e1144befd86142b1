// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder translation unit for an empty resource library.
