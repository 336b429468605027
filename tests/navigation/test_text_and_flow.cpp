// An empty main, so the program ends at once with success.
int main(){}
