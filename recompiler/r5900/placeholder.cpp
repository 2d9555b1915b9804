// Replaced by the decoder kit.
