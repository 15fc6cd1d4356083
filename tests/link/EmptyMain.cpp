// An empty program: linked with one engine layer's library taken whole, it fails to link when a
// definition of that layer refers to a layer above it.
int main()
{
    return 0;
}
