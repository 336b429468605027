// The program does nothing and reports success, as main is empty.
int main(){}
