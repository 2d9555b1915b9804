// Replaced by the driver.
int main() { return 1; }
